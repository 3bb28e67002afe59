#pragma once
// The plume on the site plan: an RFC 7946 GeoJSON file in WGS84 longitude/latitude, transformed
// from the site's projected coordinate system with PROJ.
#include <string>
#include <vector>

#include "fields/plan_field.hpp"
#include "report/figures.hpp"
#include "permit/checks_json.hpp"
#include "report/plan_outlines.hpp"
#include "permit/run_files.hpp"

namespace report {

using namespace permit;  // the run read back and its permit checks

// Where the site lies: the well in a projected coordinate system and the flow direction.
struct SitePlacement {
    MapOrientation map;  // well easting and northing (m), flow azimuth clockwise from grid north
    std::string crs;     // "EPSG:NNNN"
};

// The map as two RFC 7946 GeoJSON files, one per geometry type, so that each loads as one layer
// of a Shapefile or a GeoPackage:
//   outlines (all MultiPolygon), properties kind ("warm", "cold", "capture_zone"), threshold_K,
//   outline ("envelope" over the months or "month"), month, length_m (the capture zone's);
//   for every threshold: the run's own 1 K rows and `thresholds` for the others;
//   the capture zone at peak flow from its stagnation point to `capture_length` m downstream
//   (0: twice as far as the farthest 1 K outline, five capture widths without one);
//   points (Point), property kind: the well and the upstream stagnation point; with the permit
//   checks, the extraction well (kind "extraction_well", verdict "breakthrough" when return water
//   reaches it in any month) and each receptor asked for (kind "receptor") with its name and verdict.
// Rings are closed and counter-clockwise. False with `error` set when the coordinate system is
// unknown or a point cannot be transformed.
struct MapFiles {
    std::string outlines, points;
    double capture_length = 0.0;  // as drawn, m
};
// With the plan field of the fields file, the warm and the cold outlines at 1 K and at each of
// `thresholds` are traced from the field instead (the envelope from the year's largest change at
// each grid point, each month from its own), holes kept; a threshold the field does not reach
// gives no feature; the default capture length counts from the field's farthest 1 K outline.
struct FieldOutlines {
    const plan_field::PlanField* field = nullptr;
    std::vector<double> thresholds;  // K
};
bool map_geojson(const ResultFile& r, const SitePlacement& site, const std::vector<ThresholdRows>& thresholds,
                 double capture_length, MapFiles& out, std::string& error, const PermitChecks* checks = nullptr,
                 const FieldOutlines* plan = nullptr);

}  // namespace report
