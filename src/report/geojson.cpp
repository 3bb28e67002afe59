#include "report/geojson.hpp"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/text.hpp"
#include "permit/plan_contours.hpp"
#include "permit/plan_outlines.hpp"
#include "report/svg_plot.hpp"

namespace report {

using namespace permit;  // the run read back and its permit checks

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

// Twice the signed area of a closed ring; positive when counter-clockwise.
double twice_area(const Ring& ring) {
    double a = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
    return a;
}

// The features in the site's system: points of the view (x along the flow, y to its left, m)
// placed at the well and turned to the flow azimuth.
struct Builder {
    const ResultFile& r;
    const SitePlacement& site;
    std::vector<double> xs;

    MapPoint place(double x, double y) const {
        const double s = std::sin(site.map.flow_azimuth * kDegree), c = std::cos(site.map.flow_azimuth * kDegree);
        return {site.map.east + x * s - y * c, site.map.north + x * c + y * s};
    }

    // The outline of one run [a0, b0] of positive half-widths mirrored about the flow axis,
    // closed at the neighbouring points where the width is 0: along the right side of the flow
    // downstream, back along the left side, the ends on the axis once.
    MapRing ring_of(const std::vector<double>& w, std::size_t a0, std::size_t b0) const {
        const std::size_t a = a0 > 0 ? a0 - 1 : a0;
        const std::size_t b = b0 + 1 < w.size() ? b0 + 1 : b0;
        MapRing ring;
        for (std::size_t i = a; i <= b; ++i) ring.push_back(place(xs[i], -std::max(w[i], 0.0)));
        for (std::size_t i = b + 1; i-- > a;) {
            if ((i == b || i == a) && !(w[i] > 0.0)) continue;  // on the axis: already there
            ring.push_back(place(xs[i], std::max(w[i], 0.0)));
        }
        return ring;
    }

    // The polygons of the runs of positive widths, one outer ring each; none when no width is.
    std::vector<std::vector<MapRing>> polygons_of(const std::vector<double>& w) const {
        std::vector<std::vector<MapRing>> polygons;
        for (std::size_t i = 0; i < w.size() && i < xs.size(); ++i) {
            if (!(w[i] > 0.0)) continue;
            std::size_t j = i;
            while (j + 1 < w.size() && j + 1 < xs.size() && w[j + 1] > 0.0) ++j;
            polygons.push_back({ring_of(w, i, j)});
            i = j;
        }
        return polygons;
    }

    // The polygons of outlines traced in the plan frame: each its outer ring and its holes.
    std::vector<std::vector<MapRing>> polygons_of(const std::vector<PlanRing>& traced) const {
        std::vector<std::vector<MapRing>> polygons;
        for (const std::vector<PlanRing>& group : group_polygons(traced)) {
            polygons.emplace_back();
            for (const PlanRing& ring : group) {
                polygons.back().emplace_back();
                for (const PlanPoint& q : ring) polygons.back().back().push_back(place(q.x, q.y));
            }
        }
        return polygons;
    }

    // The capture zone from its stagnation point to x_end, closed across the flow there.
    std::vector<std::vector<MapRing>> capture_polygons(double Bmax, double x_end) const {
        const std::vector<PlanPoint> edge = capture_edge(Bmax, x_end);
        if (edge.size() < 2) return {};
        MapRing ring;
        for (const PlanPoint& e : edge) ring.push_back(place(e.x, -e.y));
        for (std::size_t i = edge.size(); i-- > 1;) ring.push_back(place(edge[i].x, edge[i].y));
        return {{ring}};
    }
};

std::string number_or_null(double v) {
    if (!std::isfinite(v)) return "null";
    std::string s;
    append(s, "%g", v);
    return s;
}

std::string string_or_null(const std::optional<std::string>& s) {
    return s ? "\"" + escape_json(*s) + "\"" : std::string("null");
}

// The properties of an outline: kind warm, cold or capture_zone; the threshold; the envelope
// over the months or one month.
std::string outline_properties(const MapFeature& f) {
    std::string p;
    append(p, "{\"kind\":\"%s\",\"threshold_K\":%s,\"outline\":%s,\"month\":%s,\"length_m\":%s,\"measure\":%s}",
           f.kind.c_str(), number_or_null(f.threshold).c_str(),
           f.outline.empty() ? "null" : ("\"" + f.outline + "\"").c_str(),
           f.month > 0 ? std::to_string(f.month).c_str() : "null", number_or_null(f.length).c_str(),
           string_or_null(f.measure).c_str());
    return p;
}

std::string collection(const std::string& name, const std::vector<std::string>& features,
                       const std::string& members = "") {
    std::string out = "{\"type\":\"FeatureCollection\",\"name\":\"" + name + "\"" + members + ",\"features\":[\n";
    for (std::size_t k = 0; k < features.size(); ++k) out += features[k] + (k + 1 < features.size() ? ",\n" : "\n");
    return out + "]}\n";
}

std::string ring_text(const Ring& ring) {
    std::string t = "[";
    for (std::size_t k = 0; k < ring.size(); ++k)
        append(t, "%s[%.9f,%.9f]", k ? "," : "", ring[k].first, ring[k].second);
    return t + "]";
}

// The GeoJSON text of the features, each point transformed to longitude/latitude; rings closed,
// outer rings counter-clockwise and holes clockwise. False with `error` at a point that PROJ
// cannot transform.
bool to_geojson(const std::vector<MapFeature>& features, const Transform& tf, std::vector<std::string>& out,
                std::string& error) {
    const auto lonlat = [&](const MapPoint& p, std::pair<double, double>& ll) {
        if (tf.lonlat(p.east, p.north, ll.first, ll.second)) return true;
        char buf[128];
        std::snprintf(buf, sizeof buf, "the point E %.3f, N %.3f cannot be transformed to WGS84", p.east, p.north);
        error = buf;
        return false;
    };
    for (const MapFeature& f : features) {
        std::string g, props;
        if (!f.line.empty()) {
            g = "{\"type\":\"LineString\",\"coordinates\":[";
            for (std::size_t k = 0; k < f.line.size(); ++k) {
                std::pair<double, double> ll;
                if (!lonlat(f.line[k], ll)) return false;
                append(g, "%s[%.9f,%.9f]", k ? "," : "", ll.first, ll.second);
            }
            g += "]}";
            props = "{\"kind\":\"" + f.kind + "\",\"name\":" + string_or_null(f.name) +
                    ",\"verdict\":" + string_or_null(f.verdict) + "}";
        } else if (f.point) {
            std::pair<double, double> ll;
            if (!lonlat(f.at, ll)) return false;
            append(g, "{\"type\":\"Point\",\"coordinates\":[%.9f,%.9f]}", ll.first, ll.second);
            props = "{\"kind\":\"" + f.kind + "\",\"name\":" + string_or_null(f.name) +
                    ",\"verdict\":" + string_or_null(f.verdict) + "}";
        } else {
            props = outline_properties(f);
            if (f.polygons.empty()) continue;
            g = "{\"type\":\"MultiPolygon\",\"coordinates\":[";
            for (std::size_t p = 0; p < f.polygons.size(); ++p) {
                g += p ? ",[" : "[";
                for (std::size_t k = 0; k < f.polygons[p].size(); ++k) {
                    Ring ring;
                    for (const MapPoint& q : f.polygons[p][k]) {
                        ring.emplace_back();
                        if (!lonlat(q, ring.back())) return false;
                    }
                    ring.push_back(ring.front());
                    if ((twice_area(ring) < 0.0) == (k == 0)) std::reverse(ring.begin(), ring.end());
                    if (k > 0) g += ',';
                    g += ring_text(ring);
                }
                g += "]";
            }
            g += "]}";
        }
        out.push_back("{\"type\":\"Feature\",\"properties\":" + props + ",\"geometry\":" + g + "}");
    }
    return true;
}

// The largest x at which any of the rows has a positive width, or NaN.
double farthest(const std::vector<double>& xs, const std::vector<const std::vector<double>*>& rows) {
    double x = std::numeric_limits<double>::quiet_NaN();
    for (const auto* w : rows)
        for (std::size_t i = 0; i < w->size() && i < xs.size(); ++i)
            if ((*w)[i] > 0.0 && !(xs[i] <= x)) x = xs[i];
    return x;
}

MapFeature outline_feature(const char* kind, double threshold, int month, std::vector<std::vector<MapRing>> polygons,
                           const char* measure) {
    MapFeature f;
    f.measure = measure;
    f.kind = kind;
    f.threshold = threshold;
    f.outline = month > 0 ? "month" : "envelope";
    f.month = month;
    f.polygons = std::move(polygons);
    return f;
}

}  // namespace

void close_ring(MapRing& ring, bool outer) {
    ring.push_back(ring.front());
    double a = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].east * ring[i + 1].north - ring[i + 1].east * ring[i].north;
    if ((a < 0.0) == outer) std::reverse(ring.begin(), ring.end());
}

bool map_features(const ResultFile& r, const SitePlacement& site, const std::vector<ThresholdRows>& thresholds,
                  double capture_length, MapFeatures& out, const PermitChecks* checks, const FieldOutlines* plan) {
    out = MapFeatures{};
    const Builder b{r, site, grid_x(r)};
    const auto mark = [&](double x, double y, const char* kind, std::optional<std::string> name,
                          std::optional<std::string> verdict) {
        MapFeature f;
        f.point = true;
        f.kind = kind;
        f.at = b.place(x, y);
        f.name = std::move(name);
        f.verdict = std::move(verdict);
        out.points.push_back(std::move(f));
    };
    // The points: the well and the upstream stagnation point at peak flow.
    mark(0.0, 0.0, "well", std::nullopt, std::nullopt);
    if (r.Bmax > 0.0) mark(-r.Bmax / 6.2831853071796, 0.0, "stagnation_point", std::nullopt, std::nullopt);
    // The permit checks' points: the extraction well and the receptors, each with its verdict.
    if (checks != nullptr && checks->doublet) {
        bool reached = false;
        for (const DoubletMonth& m : checks->doublet->months) reached = reached || m.breakthrough;
        mark(checks->extraction.real(), checks->extraction.imag(), "extraction_well", "extraction well",
             reached ? "breakthrough" : "no breakthrough");
    }
    if (checks != nullptr && checks->receptors_asked)
        for (const ReceptorVerdict& v : checks->receptors)
            mark(v.x, v.y, v.boundary ? "property_line" : "receptor", v.name, receptor_verdict(v));

    // The property lines along their whole length, as the site file gives their points, each
    // with the verdict of its check.
    for (const site::Boundary& line : site.boundaries) {
        MapFeature f;
        f.kind = "property_line";
        f.name = line.name;
        for (const auto& [east, north] : line.points) f.line.push_back({east, north});
        if (checks != nullptr && checks->receptors_asked)
            for (const ReceptorVerdict& v : checks->receptors)
                if (v.boundary && v.name == line.name) f.verdict = receptor_verdict(v);
        out.lines.push_back(std::move(f));
    }

    double reach = std::numeric_limits<double>::quiet_NaN();  // farthest 1 K outline, m
    const bool own_rows = std::none_of(thresholds.begin(), thresholds.end(),
                                       [](const ThresholdRows& t) { return std::fabs(t.threshold - 1.0) <= 1e-9; });
    out.measure = plan != nullptr && plan->field != nullptr ? kPlanFieldMeasure
                  : own_rows                                ? kFilterMeanMeasure
                                                            : kAnyLayerMeasure;
    if (plan != nullptr && plan->field != nullptr) {
        // The outlines traced from the plan field, at 1 K and at the run's other thresholds.
        const plan_field::PlanField& f = *plan->field;
        std::vector<double> levels{1.0};
        for (const double t : plan->thresholds)
            if (std::fabs(t - 1.0) > 1e-9) levels.push_back(t);
        std::sort(levels.begin(), levels.end());
        for (const double t : levels)
            for (const bool warm : {true, false}) {
                const auto add = [&](const std::vector<double>& values, int month) {
                    const std::vector<PlanRing> rings = trace_outline(f.x, f.y, values, t, warm);
                    if (t == 1.0)
                        for (const PlanRing& ring : rings)
                            for (const PlanPoint& p : ring)
                                if (!(p.x <= reach)) reach = p.x;
                    auto polygons = b.polygons_of(rings);
                    if (!polygons.empty())
                        out.outlines.push_back(outline_feature(warm ? "warm" : "cold", t, month, std::move(polygons),
                                                               out.measure.c_str()));
                    else if (month == 0)
                        out.not_reached.push_back({warm, t});
                };
                add(plan_envelope(f, warm), 0);
                for (std::size_t m = 0; m < f.months; ++m) add(plan_month(f, m), static_cast<int>(m) + 1);
            }
    } else {
        // The outlines at every threshold; without a 1 K row among them, the run's own 1 K rows.
        std::vector<ThresholdRows> all = thresholds;
        if (own_rows) all.push_back({1.0, r.warm_halfwidth, r.cold_halfwidth});
        std::sort(all.begin(), all.end(),
                  [](const ThresholdRows& a, const ThresholdRows& c) { return a.threshold < c.threshold; });
        const std::size_t n = b.xs.size();
        for (const ThresholdRows& t : all) {
            for (const bool warm : {true, false}) {
                const auto& rows = warm ? t.warm : t.cold;
                std::vector<double> env(n, 0.0);
                for (const auto& row : rows)
                    for (std::size_t i = 0; i < n && i < row.size(); ++i) env[i] = std::max(env[i], row[i]);
                // A threshold the plume does not reach is listed apart, never a feature without geometry.
                auto envelope = b.polygons_of(env);
                if (envelope.empty()) {
                    out.not_reached.push_back({warm, t.threshold});
                    continue;
                }
                out.outlines.push_back(
                    outline_feature(warm ? "warm" : "cold", t.threshold, 0, std::move(envelope), out.measure.c_str()));
                for (std::size_t m = 0; m < rows.size(); ++m) {
                    auto polygons = b.polygons_of(rows[m]);
                    if (!polygons.empty())
                        out.outlines.push_back(outline_feature(warm ? "warm" : "cold", t.threshold,
                                                               static_cast<int>(m) + 1, std::move(polygons),
                                                               out.measure.c_str()));
                }
            }
        }
        std::vector<const std::vector<double>*> rows;
        for (const ThresholdRows& t : all)
            if (std::fabs(t.threshold - 1.0) <= 1e-9) {
                for (const auto& w : t.warm) rows.push_back(&w);
                for (const auto& w : t.cold) rows.push_back(&w);
            }
        reach = farthest(b.xs, rows);
    }
    // The capture zone, clipped: by default twice as far downstream as the farthest 1 K outline
    // reaches, or five capture widths when there is none.
    double length = capture_length;
    if (!(length > 0.0)) length = reach > 0.0 ? 2.0 * reach : 5.0 * r.Bmax;
    auto capture = b.capture_polygons(r.Bmax, length);
    if (!capture.empty()) {
        MapFeature f;
        f.kind = "capture_zone";
        f.length = length;
        f.polygons = std::move(capture);
        out.outlines.push_back(std::move(f));
    }
    out.capture_length = length;
    return true;
}

bool map_geojson(const ResultFile& r, const SitePlacement& site, const std::vector<ThresholdRows>& thresholds,
                 double capture_length, MapFiles& out, std::string& error, const PermitChecks* checks,
                 const FieldOutlines* plan) {
    Transform tf;
    if (!tf.open(site.crs, error)) return false;
    MapFeatures features;
    map_features(r, site, thresholds, capture_length, features, checks, plan);
    std::vector<std::string> outlines, points, lines;
    if (!to_geojson(features.points, tf, points, error) || !to_geojson(features.outlines, tf, outlines, error) ||
        !to_geojson(features.lines, tf, lines, error))
        return false;
    if (!lines.empty()) out.lines = collection("varn_map_lines", lines);
    // The collection says which measure its outlines show and which thresholds no outline reaches.
    std::string members = ",\"measure\":\"" + features.measure + "\",\"not_reached\":[";
    for (std::size_t k = 0; k < features.not_reached.size(); ++k)
        append(members, "%s\"%s %g K\"", k ? "," : "", features.not_reached[k].warm ? "warm" : "cold",
               features.not_reached[k].threshold);
    members += "]";
    out.outlines = collection("varn_map_outlines", outlines, members);
    out.points = collection("varn_map_points", points);
    out.capture_length = features.capture_length;
    out.features = std::move(features);
    return true;
}

}  // namespace report
