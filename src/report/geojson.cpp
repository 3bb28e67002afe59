#include "report/geojson.hpp"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/text.hpp"
#include "permit/plan_contours.hpp"
#include "report/plan_outlines.hpp"
#include "report/svg_plot.hpp"

namespace report {

using namespace permit;  // the run read back and its permit checks

namespace {

constexpr double kDegree = 3.1415926535898 / 180.0;
// A property without a value (written as null).
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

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

    static std::string ring_text(const Ring& ring) {
        std::string t = "[";
        for (std::size_t k = 0; k < ring.size(); ++k)
            append(t, "%s[%.9f,%.9f]", k ? "," : "", ring[k].first, ring[k].second);
        return t + "]";
    }

    static std::string multipolygon(const std::vector<Ring>& rings) {
        std::string g = "{\"type\":\"MultiPolygon\",\"coordinates\":[";
        for (std::size_t k = 0; k < rings.size(); ++k) g += (k ? ",[" : "[") + ring_text(rings[k]) + "]";
        return g + "]}";
    }

    // MultiPolygon geometry of the runs of positive widths (every outline one geometry type, so
    // that a Shapefile or a GeoPackage layer takes them all); empty when there is none.
    bool geometry_of(const std::vector<double>& w, std::string& geometry) {
        std::vector<Ring> rings;
        for (std::size_t i = 0; i < w.size() && i < xs.size(); ++i) {
            if (!(w[i] > 0.0)) continue;
            std::size_t j = i;
            while (j + 1 < w.size() && j + 1 < xs.size() && w[j + 1] > 0.0) ++j;
            rings.emplace_back();
            if (!ring_of(w, i, j, rings.back())) return false;
            i = j;
        }
        geometry = rings.empty() ? "" : multipolygon(rings);
        return true;
    }

    // MultiPolygon geometry of outlines traced in the plan frame: each polygon its outer ring
    // (counter-clockwise on the map) and its holes (clockwise); empty when there is none.
    bool geometry_of(const std::vector<PlanRing>& traced, std::string& geometry) {
        geometry.clear();
        const std::vector<std::vector<PlanRing>> polygons = group_polygons(traced);
        if (polygons.empty()) return true;
        geometry = "{\"type\":\"MultiPolygon\",\"coordinates\":[";
        for (std::size_t p = 0; p < polygons.size(); ++p) {
            geometry += p ? ",[" : "[";
            for (std::size_t k = 0; k < polygons[p].size(); ++k) {
                Ring ring;
                for (const PlanPoint& q : polygons[p][k]) {
                    std::pair<double, double> at;
                    if (!place(q.x, q.y, at)) return false;
                    ring.push_back(at);
                }
                ring.push_back(ring.front());
                if ((twice_area(ring) < 0.0) == (k == 0)) std::reverse(ring.begin(), ring.end());
                if (k > 0) geometry += ',';
                geometry += ring_text(ring);
            }
            geometry += "]";
        }
        geometry += "]}";
        return true;
    }

    // The capture zone from its stagnation point to x_end, closed across the flow there.
    bool capture_geometry(double Bmax, double x_end, std::string& geometry) {
        geometry.clear();
        const std::vector<PlanPoint> edge = capture_edge(Bmax, x_end);
        if (edge.size() < 2) return true;
        Ring ring;
        std::pair<double, double> p;
        for (const PlanPoint& e : edge) {
            if (!place(e.x, -e.y, p)) return false;
            ring.push_back(p);
        }
        for (std::size_t i = edge.size(); i-- > 1;) {
            if (!place(edge[i].x, edge[i].y, p)) return false;
            ring.push_back(p);
        }
        ring.push_back(ring.front());
        if (twice_area(ring) < 0.0) std::reverse(ring.begin(), ring.end());
        geometry = multipolygon({ring});
        return true;
    }
};

std::string number_or_null(double v) {
    if (!std::isfinite(v)) return "null";
    std::string s;
    append(s, "%g", v);
    return s;
}

// The properties of an outline: kind warm, cold or capture_zone; the threshold; the envelope
// over the months or one month.
std::string outline_properties(const char* kind, double threshold, int month, double length) {
    std::string p;
    append(p, "{\"kind\":\"%s\",\"threshold_K\":%s,\"outline\":%s,\"month\":%s,\"length_m\":%s}", kind,
           number_or_null(threshold).c_str(),
           std::string(kind) == "capture_zone" ? "null"
           : month > 0                         ? "\"month\""
                                               : "\"envelope\"",
           month > 0 ? std::to_string(month).c_str() : "null", number_or_null(length).c_str());
    return p;
}

void add_feature(std::vector<std::string>& features, const std::string& geometry, const std::string& props) {
    if (!geometry.empty())
        features.push_back("{\"type\":\"Feature\",\"properties\":" + props + ",\"geometry\":" + geometry + "}");
}

std::string collection(const std::string& name, const std::vector<std::string>& features) {
    std::string out = "{\"type\":\"FeatureCollection\",\"name\":\"" + name + "\",\"features\":[\n";
    for (std::size_t k = 0; k < features.size(); ++k) out += features[k] + (k + 1 < features.size() ? ",\n" : "\n");
    return out + "]}\n";
}

// The largest x at which any of the rows has a positive width, or NaN.
double farthest(const std::vector<double>& xs, const std::vector<const std::vector<double>*>& rows) {
    double x = std::numeric_limits<double>::quiet_NaN();
    for (const auto* w : rows)
        for (std::size_t i = 0; i < w->size() && i < xs.size(); ++i)
            if ((*w)[i] > 0.0 && !(xs[i] <= x)) x = xs[i];
    return x;
}

}  // namespace

bool map_geojson(const ResultFile& r, const SitePlacement& site, const std::vector<ThresholdRows>& thresholds,
                 double capture_length, MapFiles& out, std::string& error, const PermitChecks* checks,
                 const FieldOutlines* plan) {
    Transform tf;
    if (!tf.open(site.crs, error)) return false;
    Builder b{r, site, tf, grid_x(r), {}};

    // The points: the well and the upstream stagnation point at peak flow.
    std::vector<std::string> points;
    const double x0max = r.Bmax / 6.2831853071796;
    const struct {
        const char* kind;
        double x;
    } marks[] = {{"well", 0.0}, {"stagnation_point", -x0max}};
    for (const auto& m : marks) {
        if (std::string(m.kind) == "stagnation_point" && !(r.Bmax > 0.0)) continue;
        std::pair<double, double> p;
        if (!b.place(m.x, 0.0, p)) {
            error = b.error;
            return false;
        }
        std::string g;
        append(g, "{\"type\":\"Point\",\"coordinates\":[%.9f,%.9f]}", p.first, p.second);
        add_feature(points, g, std::string("{\"kind\":\"") + m.kind + "\",\"name\":null,\"verdict\":null}");
    }
    // The permit checks' points: the extraction well and the receptors, each with its verdict.
    const auto add_mark = [&](double x, double y, const char* kind, const std::string& name,
                              const std::string& verdict) {
        std::pair<double, double> p;
        if (!b.place(x, y, p)) {
            error = b.error;
            return false;
        }
        std::string g;
        append(g, "{\"type\":\"Point\",\"coordinates\":[%.9f,%.9f]}", p.first, p.second);
        add_feature(points, g,
                    std::string("{\"kind\":\"") + kind + "\",\"name\":\"" + escape_json(name) + "\",\"verdict\":\"" +
                        escape_json(verdict) + "\"}");
        return true;
    };
    if (checks != nullptr && checks->doublet) {
        bool reached = false;
        for (const DoubletMonth& m : checks->doublet->months) reached = reached || m.breakthrough;
        if (!add_mark(checks->extraction.real(), checks->extraction.imag(), "extraction_well", "extraction well",
                      reached ? "breakthrough" : "no breakthrough"))
            return false;
    }
    if (checks != nullptr && checks->receptors_asked)
        for (const ReceptorVerdict& v : checks->receptors)
            if (!add_mark(v.x, v.y, "receptor", v.name, receptor_verdict(v))) return false;

    // The capture zone, clipped at `length` downstream, closes the outlines; then both files.
    const auto close_with_capture = [&](std::vector<std::string>& outlines, double length) {
        std::string g;
        if (b.error.empty() && b.capture_geometry(r.Bmax, length, g))
            add_feature(outlines, g, outline_properties("capture_zone", kNone, 0, length));
        if (!b.error.empty()) {
            error = b.error;
            return false;
        }
        out.outlines = collection("varn_map_outlines", outlines);
        out.points = collection("varn_map_points", points);
        out.capture_length = length;
        return true;
    };
    if (plan != nullptr && plan->field != nullptr) {
        // The outlines traced from the plan field, at 1 K and at the run's other thresholds.
        const plan_field::PlanField& f = *plan->field;
        std::vector<double> levels{1.0};
        for (const double t : plan->thresholds)
            if (std::fabs(t - 1.0) > 1e-9) levels.push_back(t);
        std::sort(levels.begin(), levels.end());
        std::vector<std::string> outlines;
        std::string g;
        double reach = std::numeric_limits<double>::quiet_NaN();  // farthest 1 K outline, m
        for (const double t : levels)
            for (const bool warm : {true, false}) {
                const auto add = [&](const std::vector<double>& values, int month) {
                    const std::vector<PlanRing> rings = trace_outline(f.x, f.y, values, t, warm);
                    if (t == 1.0)
                        for (const PlanRing& ring : rings)
                            for (const PlanPoint& p : ring)
                                if (!(p.x <= reach)) reach = p.x;
                    if (!b.geometry_of(rings, g)) return false;
                    add_feature(outlines, g, outline_properties(warm ? "warm" : "cold", t, month, kNone));
                    return true;
                };
                if (!add(plan_envelope(f, warm), 0)) break;
                for (std::size_t m = 0; m < f.months; ++m)
                    if (!add(plan_month(f, m), static_cast<int>(m) + 1)) break;
            }
        double length = capture_length;
        if (!(length > 0.0)) length = reach > 0.0 ? 2.0 * reach : 5.0 * r.Bmax;
        return close_with_capture(outlines, length);
    }

    // The outlines: the run's own 1 K rows, then those of the other thresholds.
    std::vector<ThresholdRows> all;
    all.push_back({1.0, r.warm_halfwidth, r.cold_halfwidth});
    for (const ThresholdRows& t : thresholds)
        if (std::fabs(t.threshold - 1.0) > 1e-9) all.push_back(t);
    std::sort(all.begin(), all.end(),
              [](const ThresholdRows& a, const ThresholdRows& c) { return a.threshold < c.threshold; });
    std::vector<std::string> outlines;
    std::string g;
    const std::size_t n = b.xs.size();
    for (const ThresholdRows& t : all) {
        for (const bool warm : {true, false}) {
            const auto& rows = warm ? t.warm : t.cold;
            std::vector<double> env(n, 0.0);
            for (const auto& row : rows)
                for (std::size_t i = 0; i < n && i < row.size(); ++i) env[i] = std::max(env[i], row[i]);
            if (!b.geometry_of(env, g)) break;
            // The envelope is always there, without geometry where the threshold is not reached,
            // so that the layer's table lists every threshold of the run.
            add_feature(outlines, g.empty() ? "null" : g,
                        outline_properties(warm ? "warm" : "cold", t.threshold, 0, kNone));
            for (std::size_t m = 0; m < rows.size() && b.error.empty(); ++m) {
                if (!b.geometry_of(rows[m], g)) break;
                add_feature(outlines, g,
                            outline_properties(warm ? "warm" : "cold", t.threshold, static_cast<int>(m) + 1, kNone));
            }
        }
    }
    // The capture zone, clipped: by default twice as far downstream as the farthest 1 K outline
    // reaches, or five capture widths when there is none.
    double length = capture_length;
    if (!(length > 0.0)) {
        std::vector<const std::vector<double>*> rows;
        for (const auto& w : r.warm_halfwidth) rows.push_back(&w);
        for (const auto& w : r.cold_halfwidth) rows.push_back(&w);
        const double reach = farthest(b.xs, rows);
        length = reach > 0.0 ? 2.0 * reach : 5.0 * r.Bmax;
    }
    return close_with_capture(outlines, length);
}

}  // namespace report
