#pragma once
// The plume on the site plan: an RFC 7946 GeoJSON file in WGS84 longitude/latitude, transformed
// from the site's projected coordinate system with PROJ.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fields/plan_field.hpp"
#include "site/site_file.hpp"
#include "report/figures.hpp"
#include "permit/checks_json.hpp"
#include "permit/plan_outlines.hpp"
#include "permit/run_files.hpp"

namespace report {

using namespace permit;  // the run read back and its permit checks

// Where the site lies: the well in a projected coordinate system and the flow direction.
struct SitePlacement {
    MapOrientation map;                      // well easting and northing (m), flow azimuth clockwise from grid north
    std::string crs;                         // "EPSG:NNNN"
    std::vector<site::Boundary> boundaries;  // property lines, drawn as lines in the site's system
};

// The map as two RFC 7946 GeoJSON files, one per geometry type, so that each loads as one layer
// of a Shapefile or a GeoPackage:
//   outlines (all MultiPolygon), properties kind ("warm", "cold", "capture_zone"), threshold_K,
//   outline ("envelope" over the months or "month"), month, length_m (the capture zone's),
//   measure (what the change is of); for every threshold of `thresholds` (any_layer_rows,
//   the permit figure's measure), or without a 1 K row among them the run's own 1 K rows (the
//   filter-layer mean) and `thresholds` for the others; a threshold whose envelope the plume does
//   not reach gives no feature and is named in the collection's member "not_reached";
//   the capture zone at peak flow from its stagnation point to `capture_length` m downstream
//   (0: twice as far as the farthest 1 K outline, five capture widths without one);
//   points (Point), property kind: the well and the upstream stagnation point; with the permit
//   checks, the extraction well (kind "extraction_well", verdict "breakthrough" when return water
//   reaches it in any month) and each receptor asked for (kind "receptor", "property_line" for a
//   property line at its point nearest the plume) with its name and verdict;
//   and, when the site has property lines, a third collection: lines (LineString), property kind
//   "property_line", each line along its whole length with its name and, with the checks, verdict.
// Rings are closed and counter-clockwise. False with `error` set when the coordinate system is
// unknown or a point cannot be transformed.
// A point of the map in the site's coordinate system, m.
struct MapPoint {
    double east, north;
};
// A ring as drawn, its first point not repeated at the end.
using MapRing = std::vector<MapPoint>;
// A feature of the map in the site's coordinate system, with the properties the files carry.
struct MapFeature {
    std::string kind;  // warm, cold, capture_zone; well, stagnation_point, extraction_well, receptor
    bool point = false;
    // An outline: its threshold (NaN for the capture zone), "envelope" or "month" (empty for the
    // capture zone), its month (0: none), the capture zone's length (NaN otherwise), and its
    // polygons, each the outer ring followed by its holes.
    double threshold = std::numeric_limits<double>::quiet_NaN();
    std::string outline;
    int month = 0;
    double length = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::vector<MapRing>> polygons;
    std::optional<std::string> measure;  // what the outline's change is of (none for the capture zone)
    // A point: where it lies, its name and verdict (none for the well and the stagnation point).
    MapPoint at{0.0, 0.0};
    std::optional<std::string> name, verdict;
    // A line (a property line, kind "property_line"): its points in order, with name and verdict.
    std::vector<MapPoint> line;
};
struct NotReached {
    bool warm;
    double threshold;  // K
};
struct MapFeatures {
    std::vector<MapFeature> outlines, points;
    std::vector<MapFeature> lines;        // the property lines along their whole length
    double capture_length = 0.0;          // as drawn, m
    std::string measure;                  // kAnyLayerMeasure, kFilterMeanMeasure or kPlanFieldMeasure
    std::vector<NotReached> not_reached;  // envelopes the plume does not reach, as no feature
};
struct MapFiles {
    std::string outlines, points;
    std::string lines;            // LineString features of the property lines; empty when the site has none
    double capture_length = 0.0;  // as drawn, m
    MapFeatures features;         // the same features in the site's coordinate system
};
// With the plan field of the fields file, the warm and the cold outlines at 1 K and at each of
// `thresholds` are traced from the field instead (the envelope from the year's largest change at
// each grid point, each month from its own), holes kept; a threshold the field does not reach
// gives no feature; the default capture length counts from the field's farthest 1 K outline.
struct FieldOutlines {
    const plan_field::PlanField* field = nullptr;
    std::vector<double> thresholds;  // K
};
// The map's features in the site's coordinate system, as map_geojson draws them.
bool map_features(const ResultFile& r, const SitePlacement& site, const std::vector<ThresholdRows>& thresholds,
                  double capture_length, MapFeatures& out, const PermitChecks* checks = nullptr,
                  const FieldOutlines* plan = nullptr);
// Closes a ring by repeating its first point and turns it counter-clockwise on the map when
// `outer`, clockwise when a hole.
void close_ring(MapRing& ring, bool outer);

bool map_geojson(const ResultFile& r, const SitePlacement& site, const std::vector<ThresholdRows>& thresholds,
                 double capture_length, MapFiles& out, std::string& error, const PermitChecks* checks = nullptr,
                 const FieldOutlines* plan = nullptr);

}  // namespace report
