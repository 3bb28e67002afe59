#pragma once
// The map in the site's own coordinate system, for GIS and CAD: a GeoPackage with the two layers
// of the GeoJSON files, and a DXF drawing for site plans. Both made with GDAL in its memory, so
// that the caller writes them through the atomic write.
#include <string>

#include "report/geojson.hpp"

namespace report {

// The GeoPackage's bytes: layer varn_map_outlines (MultiPolygon) and varn_map_points (Point) in
// `crs` ("EPSG:NNNN"), and varn_map_lines (LineString) when the site has property lines, with the
// GeoJSON files' properties as columns. Its timestamps are fixed,
// so that the same map gives the same file. False with `error` when GDAL cannot make it.
bool map_geopackage(const MapFeatures& features, const std::string& crs, std::string& bytes, std::string& error);

// The CAD layer a feature is drawn on: "warm_1K_envelope", "cold_2K_months", "capture_zone",
// "well", "stagnation_point", "extraction_well", "receptor", "property_line".
std::string cad_layer(const MapFeature& f);

// The DXF drawing's bytes, coordinates in the site's system (m): every outline ring a closed
// polyline, every point a point, every property line an open polyline, each on the CAD layer
// named after what it is.
bool map_dxf(const MapFeatures& features, std::string& bytes, std::string& error);

}  // namespace report
