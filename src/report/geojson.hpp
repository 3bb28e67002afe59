#pragma once
// The plume on the site plan: an RFC 7946 GeoJSON file in WGS84 longitude/latitude, transformed
// from the site's projected coordinate system with PROJ.
#include <string>

#include "report/figures.hpp"
#include "report/receptors.hpp"
#include "report/run_files.hpp"

namespace report {

// Where the site lies: the well in a projected coordinate system and the flow direction.
struct SitePlacement {
    MapOrientation map;  // well easting and northing (m), flow azimuth clockwise from grid north
    std::string crs;     // "EPSG:NNNN"
};

// The features, each with the properties kind, month, threshold_K and side:
//   the well (a point; kind "well");
//   the envelope of the anomaly over the months, one polygon per side (kind "envelope",
//   side "warm"/"cold"; a multipolygon where the outline falls apart along the flow);
//   each month's outline per side (kind "month_outline");
//   the capture zone at peak flow (kind "capture_zone").
// Rings are closed and counter-clockwise. Returns false with `error` set when the coordinate
// system is unknown or a point cannot be transformed.
// With receptors, each is a Point feature of kind "receptor" with its name and verdict.
bool plume_geojson(const ResultFile& r, const SitePlacement& site, std::string& out, std::string& error,
                   const std::vector<ReceptorVerdict>* receptors = nullptr);

}  // namespace report
