#pragma once
// The combined field of several systems in one aquifer as a NetCDF-4 file (CF-1.8): the
// temperature change at filter depth on a north-up raster in the site's projected coordinate
// system, month by month, made in memory so that the caller writes it through the atomic write.
#include <string>
#include <vector>

namespace area_fields {

struct AreaField {
    std::vector<double> easting;   // cell centres, m, increasing (west to east)
    std::vector<double> northing;  // cell centres, m, increasing (south to north)
    std::size_t months = 0;
    // change[(m * northing.size() + r) * easting.size() + c], K at the end of month m + 1.
    std::vector<double> change;
    std::string epsg;                  // "EPSG:NNNN"
    std::string wkt;                   // the system as WKT; may be empty
    std::vector<std::string> systems;  // the names of the systems added, in the order added
    std::string comment;               // how the field was made and where the sum stops holding
};

// The file's bytes; throws NetcdfError (fields/netcdf_file.hpp) when the library fails.
std::string area_fields_image(const AreaField& f);

}  // namespace area_fields
