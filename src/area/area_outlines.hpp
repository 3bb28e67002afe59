#pragma once
// The outlines of the combined field as an RFC 7946 GeoJSON file in WGS84 longitude/latitude:
// where the year's largest change (signed) passes each threshold, warm and cold, traced on the
// combined raster.
#include <string>
#include <vector>

#include "area/combine.hpp"

namespace area {

// The thresholds of the outlines, K.
inline constexpr double kOutlineThresholds[] = {1.0, 2.0, 3.0, 6.0};

// A FeatureCollection of MultiPolygons with properties kind ("warm" or "cold") and threshold_K;
// a threshold the field does not reach gives no feature. False with `error` when PROJ cannot
// transform the coordinate system `crs`.
bool area_outlines_geojson(const Raster& r, const std::string& crs, std::string& json, std::string& error);

}  // namespace area
