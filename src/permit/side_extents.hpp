#pragma once
// The extents of the warm and of the cold anomaly apart, per threshold, read off the fields
// file's sections of the temperature change on the output grid. The permit figure's limit and
// the report's key figures take their worst month from here, so that both name the same month.
#include <cstddef>
#include <vector>

#include "fields/fields_read.hpp"

namespace permit {

using fields_read::FieldsFile;

// The threshold of the permit figure Lmax, K.
inline constexpr double kPermitThreshold = 1.0;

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

// The month (1-based) of the farther of the warm and the cold extent of any filter layer at
// threshold index k, the measure of the permit figure Lmax; 0 where neither side reaches it.
int farthest_extent_month(const SideExtents& e, std::size_t k);

}  // namespace permit
