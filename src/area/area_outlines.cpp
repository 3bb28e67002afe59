/*
 * Writes the outlines of a raster's signed largest change as GeoJSON text. For each threshold,
 * warm before cold, rings are traced in the raster's own coordinates and grouped into polygons,
 * and PROJ carries each point to longitude and latitude as it is printed. The transform is built
 * first, so a coordinate system that PROJ refuses fails before any tracing. The context is
 * declared before the transforms made in it and is therefore destroyed after them.
 */
#include "area/area_outlines.hpp"

#include <proj.h>

#include <cmath>
#include <memory>

#include "core/text.hpp"
#include "permit/plan_contours.hpp"

namespace area {

namespace {

struct ProjContext {
    PJ_CONTEXT* ctx = proj_context_create();
    ~ProjContext() { proj_context_destroy(ctx); }
};
struct ProjTransform {
    PJ* pj = nullptr;
    ~ProjTransform() {
        if (pj != nullptr) proj_destroy(pj);
    }
};

}  // namespace

bool area_outlines_geojson(const Raster& r, const std::string& crs, std::string& json, std::string& error) {
    ProjContext context;
    proj_log_level(context.ctx, PJ_LOG_NONE);
    ProjTransform raw, to_lonlat;
    raw.pj = proj_create_crs_to_crs(context.ctx, crs.c_str(), "EPSG:4326", nullptr);
    // EPSG:4326 puts latitude first, while GeoJSON wants longitude first; the normalized transform
    // swaps the axes. It is a new object beside raw, so each of the two holders frees its own.
    if (raw.pj != nullptr) to_lonlat.pj = proj_normalize_for_visualization(context.ctx, raw.pj);
    if (to_lonlat.pj == nullptr) {
        error = "PROJ cannot transform " + crs + " to WGS84 longitude/latitude";
        return false;
    }
    std::vector<double> xs, ys;
    for (int c = 0; c < r.columns; ++c) xs.push_back(r.easting(c));
    for (int row = 0; row < r.rows; ++row) ys.push_back(r.northing(row));
    const std::vector<double> largest = raster_largest(r);

    json = "{\"type\":\"FeatureCollection\",\"features\":[";
    // A threshold without rings is skipped, so the comma depends on whether a feature was written,
    // not on the loop's position.
    bool first_feature = true;
    for (const double threshold : kOutlineThresholds)
        for (const bool warm : {true, false}) {
            const std::vector<permit::PlanRing> rings = permit::trace_outline(xs, ys, largest, threshold, warm);
            if (rings.empty()) continue;
            std::string polygons;
            for (const std::vector<permit::PlanRing>& polygon : permit::group_polygons(rings)) {
                std::string p = "[";
                for (std::size_t k = 0; k < polygon.size(); ++k) {
                    const permit::PlanRing& ring = polygon[k];
                    std::string text = k ? ",[" : "[";
                    // Closed: the first point again at the end.
                    for (std::size_t i = 0; i <= ring.size(); ++i) {
                        const permit::PlanPoint& pt = ring[i % ring.size()];
                        const PJ_COORD c = proj_trans(to_lonlat.pj, PJ_FWD, proj_coord(pt.x, pt.y, 0.0, 0.0));
                        // PROJ marks a failed point with infinite coordinates, which would print
                        // as inf and break the JSON. json may already hold earlier features here,
                        // so a caller must go by the return value.
                        if (!std::isfinite(c.v[0]) || !std::isfinite(c.v[1])) {
                            error = "PROJ cannot transform a point of the outlines from " + crs;
                            return false;
                        }
                        // Eight decimals of a degree are about 1 mm on the ground.
                        append(text, "%s[%.8f,%.8f]", i ? "," : "", c.v[0], c.v[1]);
                    }
                    p += text + "]";
                }
                polygons += (polygons.empty() ? "" : ",") + p + "]";
            }
            append(json,
                   "%s\n{\"type\":\"Feature\",\"properties\":{\"kind\":\"%s\",\"threshold_K\":%g},"
                   "\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":[%s]}}",
                   first_feature ? "" : ",", warm ? "warm" : "cold", threshold, polygons.c_str());
            first_feature = false;
        }
    json += "\n]}\n";
    return true;
}

}  // namespace area
