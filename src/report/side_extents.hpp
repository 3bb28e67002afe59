#pragma once
// The extents of the warm and of the cold anomaly apart, per threshold, read off the fields
// file's sections of the temperature change on the output grid.
#include <vector>

#include "fields/fields_read.hpp"

namespace report {

using namespace fields_read;  // the fields file read back

// One extent: the distance downstream (m) at which the change falls below the threshold for the
// last time, interpolated linearly between grid points, largest over the month ends of the final
// year, and the month (1-based) that gave it. NaN and month 0 where no month reaches the
// threshold; `to_end` where the anomaly reaches the last point with a value, so that its extent
// lies beyond what the run computed.
struct Extent {
    double x;
    int month = 0;
    bool to_end = false;
};

struct SideExtents {
    // [threshold]: the largest change of any filter layer, and of the filter-layer mean.
    std::vector<Extent> warm_any, cold_any, warm_mean, cold_mean;
};

// The filter layers are rows first_row .. last_row of the sections (0 is the surface row).
SideExtents side_extents(const FieldsFile& fields, int first_row, int last_row);

// The extent of one profile of deviations along xs (NaN where there is no value).
Extent profile_extent(const std::vector<double>& xs, const std::vector<double>& deviation, double threshold);

}  // namespace report
