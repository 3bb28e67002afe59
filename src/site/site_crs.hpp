#pragma once
// Whether the site's coordinate system suits a map drawn in metres around the well: a system
// projected in metres, whose area of use holds the well and whose scale there is near 1. The
// map places the plume's lengths in metres as they are, so any other system would put the well
// in the wrong place or draw the plume too long or too short.
#include <string>

namespace site {

// Checks the system `crs` ("EPSG:NNNN") at the well (east, north, in that system). False with
// the reason in `error` when the map cannot be drawn in it; `warning` is set (and true
// returned) when the well lies just outside the system's area of use.
bool check_site_crs(const std::string& crs, double east, double north, std::string& warning, std::string& error);

}  // namespace site

namespace site {

// The coordinate system `crs` ("EPSG:NNNN") as WKT (2019) from PROJ; empty when PROJ does not
// know it.
std::string crs_wkt(const std::string& crs);

}  // namespace site
