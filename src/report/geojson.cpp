#include "report/geojson.hpp"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "report/svg_plot.hpp"

namespace report {

namespace {

constexpr double kDegree = 3.1415926535898 / 180.0;

using Ring = std::vector<std::pair<double, double>>;  // lon, lat

// One PROJ context and transformation from the site's system to lon/lat, released together.
class Transform {
public:
    bool open(const std::string& crs, std::string& error) {
        ctx_ = proj_context_create();
        proj_log_level(ctx_, PJ_LOG_NONE);
        PJ* raw = proj_create_crs_to_crs(ctx_, crs.c_str(), "EPSG:4326", nullptr);
        if (raw == nullptr) {
            error = "PROJ does not know the coordinate system " + crs;
            return false;
        }
        // Longitude first, as GeoJSON orders its positions.
        pj_ = proj_normalize_for_visualization(ctx_, raw);
        proj_destroy(raw);
        if (pj_ == nullptr) {
            error = "PROJ cannot transform " + crs + " to WGS84 longitude/latitude";
            return false;
        }
        return true;
    }
    ~Transform() {
        if (pj_ != nullptr) proj_destroy(pj_);
        if (ctx_ != nullptr) proj_context_destroy(ctx_);
    }
    bool lonlat(double e, double n, double& lon, double& lat) const {
        const PJ_COORD c = proj_trans(pj_, PJ_FWD, proj_coord(e, n, 0.0, 0.0));
        lon = c.v[0];
        lat = c.v[1];
        return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lon) <= 180.0 && std::fabs(lat) <= 90.0;
    }

private:
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
};

// Twice the signed area of a closed ring in lon/lat; positive when counter-clockwise.
double twice_area(const Ring& ring) {
    double a = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
    return a;
}

struct Builder {
    const ResultFile& r;
    const SitePlacement& site;
    const Transform& tf;
    std::vector<double> xs;
    std::string error;

    // A point of the view (x along the flow, y to its left, m) on the map, then in lon/lat.
    bool place(double x, double y, std::pair<double, double>& out) {
        const double s = std::sin(site.map.flow_azimuth * kDegree), c = std::cos(site.map.flow_azimuth * kDegree);
        const double e = site.map.east + x * s - y * c;
        const double n = site.map.north + x * c + y * s;
        if (tf.lonlat(e, n, out.first, out.second)) return true;
        char buf[128];
        std::snprintf(buf, sizeof buf, "the point E %.3f, N %.3f cannot be transformed to WGS84", e, n);
        error = buf;
        return false;
    }

    // The outline of one run [a0, b0] of positive half-widths mirrored about the flow axis,
    // closed at the neighbouring points where the width is 0: along the right side of the flow
    // downstream, back along the left side, the ends on the axis once.
    bool ring_of(const std::vector<double>& w, std::size_t a0, std::size_t b0, Ring& ring) {
        const std::size_t a = a0 > 0 ? a0 - 1 : a0;
        const std::size_t b = b0 + 1 < w.size() ? b0 + 1 : b0;
        std::vector<std::pair<double, double>> local;
        for (std::size_t i = a; i <= b; ++i) local.emplace_back(xs[i], -std::max(w[i], 0.0));
        for (std::size_t i = b + 1; i-- > a;) {
            if ((i == b || i == a) && !(w[i] > 0.0)) continue;  // on the axis: already there
            local.emplace_back(xs[i], std::max(w[i], 0.0));
        }
        ring.clear();
        for (const auto& [x, y] : local) {
            std::pair<double, double> p;
            if (!place(x, y, p)) return false;
            ring.push_back(p);
        }
        ring.push_back(ring.front());
        if (twice_area(ring) < 0.0) std::reverse(ring.begin(), ring.end());
        return true;
    }

    // Polygon or MultiPolygon geometry of the runs of positive widths; empty when there is none.
    bool geometry_of(const std::vector<double>& w, std::string& geometry) {
        std::vector<Ring> rings;
        for (std::size_t i = 0; i < w.size() && i < xs.size(); ++i) {
            if (!(w[i] > 0.0)) continue;
            std::size_t j = i;
            while (j + 1 < w.size() && w[j + 1] > 0.0) ++j;
            rings.emplace_back();
            if (!ring_of(w, i, j, rings.back())) return false;
            i = j;
        }
        geometry.clear();
        if (rings.empty()) return true;
        auto ring_text = [](const Ring& ring) {
            std::string t = "[";
            for (std::size_t k = 0; k < ring.size(); ++k)
                append(t, "%s[%.9f,%.9f]", k ? "," : "", ring[k].first, ring[k].second);
            return t + "]";
        };
        if (rings.size() == 1) {
            geometry = "{\"type\":\"Polygon\",\"coordinates\":[" + ring_text(rings[0]) + "]}";
        } else {
            geometry = "{\"type\":\"MultiPolygon\",\"coordinates\":[";
            for (std::size_t k = 0; k < rings.size(); ++k) geometry += (k ? ",[" : "[") + ring_text(rings[k]) + "]";
            geometry += "]}";
        }
        return true;
    }
};

// The bytes of a name inside a JSON string: quotes, backslashes and control characters escaped.
std::string escape_json(const std::string& s) {
    std::string t;
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            t += '\\';
            t += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            append(t, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
            t += c;
        }
    }
    return t;
}

std::string properties(const char* kind, int month, bool threshold, const char* side) {
    std::string p;
    append(p, "{\"kind\":\"%s\",\"month\":", kind);
    p += month > 0 ? std::to_string(month) : "null";
    p += ",\"threshold_K\":";
    p += threshold ? "1" : "null";  // the half-widths of the result file belong to the 1 K anomaly
    p += ",\"side\":";
    if (side != nullptr)
        append(p, "\"%s\"", side);
    else
        p += "null";
    return p + "}";
}

void add_feature(std::vector<std::string>& features, const std::string& geometry, const std::string& props) {
    if (!geometry.empty())
        features.push_back("{\"type\":\"Feature\",\"properties\":" + props + ",\"geometry\":" + geometry + "}");
}

}  // namespace

bool plume_geojson(const ResultFile& r, const SitePlacement& site, std::string& out, std::string& error,
                   const std::vector<ReceptorVerdict>* receptors) {
    Transform tf;
    if (!tf.open(site.crs, error)) return false;
    Builder b{r, site, tf, grid_x(r), {}};
    std::vector<std::string> features;

    std::pair<double, double> well;
    if (!b.place(0.0, 0.0, well)) {
        error = b.error;
        return false;
    }
    std::string point;
    append(point, "{\"type\":\"Point\",\"coordinates\":[%.9f,%.9f]}", well.first, well.second);
    add_feature(features, point, properties("well", 0, false, nullptr));
    if (receptors != nullptr)
        for (const ReceptorVerdict& v : *receptors) {
            std::pair<double, double> at;
            if (!b.place(v.x, v.y, at)) {
                error = b.error;
                return false;
            }
            std::string geometry, props = properties("receptor", 0, true, nullptr);
            append(geometry, "{\"type\":\"Point\",\"coordinates\":[%.9f,%.9f]}", at.first, at.second);
            props.pop_back();
            props += ",\"name\":\"" + escape_json(v.name) + "\",\"verdict\":\"" + receptor_verdict(v) + "\"}";
            add_feature(features, geometry, props);
        }

    const std::size_t n = b.xs.size();
    const std::size_t months = std::min(r.warm_halfwidth.size(), r.cold_halfwidth.size());
    std::vector<double> warm_env(n, 0.0), cold_env(n, 0.0);
    for (std::size_t m = 0; m < months; ++m)
        for (std::size_t i = 0; i < n; ++i) {
            warm_env[i] = std::max(warm_env[i], r.warm_halfwidth[m][i]);
            cold_env[i] = std::max(cold_env[i], r.cold_halfwidth[m][i]);
        }
    std::string g;
    const struct {
        const std::vector<double>* w;
        const char* side;
    } envelopes[] = {{&warm_env, "warm"}, {&cold_env, "cold"}};
    for (const auto& e : envelopes) {
        if (!b.geometry_of(*e.w, g)) break;
        add_feature(features, g, properties("envelope", 0, true, e.side));
    }
    for (std::size_t m = 0; m < months && b.error.empty(); ++m)
        for (const auto* side : {"warm", "cold"}) {
            const auto& w = side[0] == 'w' ? r.warm_halfwidth[m] : r.cold_halfwidth[m];
            if (!b.geometry_of(w, g)) break;
            add_feature(features, g, properties("month_outline", static_cast<int>(m + 1), true, side));
        }
    if (b.error.empty() && b.geometry_of(r.capture_halfwidth, g))
        add_feature(features, g, properties("capture_zone", 0, false, nullptr));
    if (!b.error.empty()) {
        error = b.error;
        return false;
    }
    out = "{\"type\":\"FeatureCollection\",\"features\":[\n";
    for (std::size_t k = 0; k < features.size(); ++k) out += features[k] + (k + 1 < features.size() ? ",\n" : "\n");
    out += "]}\n";
    return true;
}

}  // namespace report
