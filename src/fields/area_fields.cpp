/*
 * Builds the combined raster as a NetCDF file held in memory and returns its bytes. Global
 * attributes come first, then dimensions and variables with their attributes, and the values
 * follow once end_definitions has closed the header. The ids returned by the define calls tie the
 * two halves together, so each array must go to the id defined for it.
 */
#include "fields/area_fields.hpp"

#include "core/file_names.hpp"
#include "fields/netcdf_file.hpp"

namespace area_fields {

namespace {

void describe(NetcdfFile& nc, int var, const char* units, const char* long_name) {
    nc.put_attribute(var, "units", std::string(units));
    nc.put_attribute(var, "long_name", std::string(long_name));
}

}  // namespace

std::string area_fields_image(const AreaField& f) {
    NetcdfFile nc = NetcdfFile::create_in_memory(file_names::kAreaFields);
    const int g = NetcdfFile::kGlobal;
    nc.put_attribute(g, "Conventions", std::string("CF-1.8"));
    nc.put_attribute(g, "title",
                     std::string("Combined temperature change at filter depth of several open-loop groundwater "
                                 "heat-pump systems in one aquifer"));
    nc.put_attribute(g, "source", std::string("varn-area " VARN_VERSION));
    if (!f.comment.empty()) nc.put_attribute(g, "comment", f.comment);
    std::string names;
    // Joined by single blanks without a leading one: systems A and B give "A B", no systems an
    // empty text.
    for (const std::string& s : f.systems) names += (names.empty() ? "" : " ") + s;
    nc.put_attribute(g, "systems", names);

    // Each length must be at least 1, since NetCDF takes 0 for an unlimited dimension.
    const int dm = nc.define_dimension("month", f.months);
    const int dn = nc.define_dimension("northing", f.northing.size());
    const int de = nc.define_dimension("easting", f.easting.size());
    const int month = nc.define_int("month", {dm});
    describe(nc, month, "1", "month of the final simulated year");
    const int northing = nc.define_double("northing", {dn});
    describe(nc, northing, "m", "northing of the cell centres");
    nc.put_attribute(northing, "standard_name", std::string("projection_y_coordinate"));
    nc.put_attribute(northing, "axis", std::string("Y"));
    const int easting = nc.define_double("easting", {de});
    describe(nc, easting, "m", "easting of the cell centres");
    nc.put_attribute(easting, "standard_name", std::string("projection_x_coordinate"));
    nc.put_attribute(easting, "axis", std::string("X"));
    // The dimension order must match the flat layout of f.change, easting running fastest: with 3
    // northings and 4 eastings, m = 1, r = 2, c = 3 is value (1 * 3 + 2) * 4 + 3 = 23.
    const int change = nc.define_double("temperature_change", {dm, dn, de});
    describe(nc, change, "K",
             "temperature change at filter depth against the undisturbed aquifer at the end of the month, the sum "
             "over the systems");
    nc.compress(change);
    // A scalar that only carries the coordinate system in its attributes; grid_mapping below
    // refers to it by name.
    const int crs = nc.define_int("crs", {});
    nc.put_attribute(crs, "epsg_code", f.epsg);
    if (!f.wkt.empty()) {
        nc.put_attribute(crs, "crs_wkt", f.wkt);
        nc.put_attribute(crs, "spatial_ref", f.wkt);
    }
    nc.put_attribute(change, "grid_mapping", std::string("crs"));
    nc.end_definitions();

    std::vector<int> months(f.months);
    for (std::size_t m = 0; m < months.size(); ++m) months[m] = static_cast<int>(m) + 1;
    nc.put(month, months);
    nc.put(northing, f.northing);
    nc.put(easting, f.easting);
    nc.put(change, f.change);
    // A scalar still takes one value; the 0 has no meaning.
    nc.put(crs, std::vector<int>{0});
    return nc.close_to_memory();
}

}  // namespace area_fields
