#include "permit/receptors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/text.hpp"
#include "permit/plan_contours.hpp"

namespace permit {

namespace {

constexpr double kDegree = 3.1415926535898 / 180.0;
// The threshold of a receptor's verdict, K.
constexpr double kReceptorThreshold = 1.0;
// A plan-view width more than this many times the 1 K extent is no plume's width.
constexpr double kWidestPlume = 10.0;

// Index i with xs[i] <= x <= xs[i + 1]; false outside the grid.
bool bracket(const std::vector<double>& xs, double x, std::size_t& i) {
    if (xs.size() < 2 || !(x >= xs.front()) || !(x <= xs.back())) return false;
    i = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
    i = i == 0 ? 0 : i - 1;
    if (i + 1 >= xs.size()) i = xs.size() - 2;
    return true;
}

double positive(double w) { return w > 0.0 ? w : 0.0; }

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

void to_flow_frame(const MapOrientation& map, double east, double north, double& x, double& y) {
    // The inverse of the map placement: x along the flow direction (sin a, cos a), y to its left.
    const double s = std::sin(map.flow_azimuth * kDegree), c = std::cos(map.flow_azimuth * kDegree);
    const double de = east - map.east, dn = north - map.north;
    x = de * s + dn * c;
    y = -de * c + dn * s;
}

double placement_gap(const plan_field::PlanField& f, const MapOrientation& map) {
    const std::size_t nx = f.x.size(), ny = f.y.size();
    if (f.easting.size() != nx * ny || f.northing.size() != nx * ny) return std::numeric_limits<double>::quiet_NaN();
    const double s = std::sin(map.flow_azimuth * kDegree), c = std::cos(map.flow_azimuth * kDegree);
    double gap = 0.0;
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) {
            const double e = map.east + f.x[i] * s - f.y[j] * c, n = map.north + f.x[i] * c + f.y[j] * s;
            gap = std::max(gap, std::hypot(f.easting[j * nx + i] - e, f.northing[j * nx + i] - n));
        }
    return gap;
}

bool inside_outline(const std::vector<double>& xs, const std::vector<double>& w, double x, double y) {
    std::size_t i = 0;
    if (w.size() < xs.size() || !bracket(xs, x, i)) return false;
    const double wl = positive(w[i]), wr = positive(w[i + 1]);
    const double span = xs[i + 1] - xs[i];
    const double wx = span > 0.0 ? wl + (wr - wl) * (x - xs[i]) / span : std::max(wl, wr);
    return wx > 0.0 && std::fabs(y) <= wx;
}

std::optional<double> distance_to_outline(const std::vector<double>& xs, const std::vector<double>& w, double x,
                                          double y) {
    const std::size_t n = std::min(xs.size(), w.size());
    std::optional<double> best;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(w[i] > 0.0)) continue;
        std::size_t j = i;
        while (j + 1 < n && w[j + 1] > 0.0) ++j;
        // The ring of the run i..j, closed on the axis at the neighbouring points.
        const std::size_t a = i > 0 ? i - 1 : i, b = j + 1 < n ? j + 1 : j;
        std::vector<std::pair<double, double>> ring;
        for (std::size_t k = a; k <= b; ++k) ring.emplace_back(xs[k], -positive(w[k]));
        for (std::size_t k = b + 1; k-- > a;) ring.emplace_back(xs[k], positive(w[k]));
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const auto& p = ring[k];
            const auto& q = ring[(k + 1) % ring.size()];
            const double d = segment_distance(x, y, p.first, p.second, q.first, q.second);
            if (!best || d < *best) best = d;
        }
        i = j;
    }
    if (best && inside_outline(xs, w, x, y)) best = 0.0;
    return best;
}

std::string widths_not_physical(const ResultFile& r) {
    std::string why;
    if (r.LY < 0.0) {
        append(why,
               "the plan view's width LY = %.1f m is negative (the run's capture search failed), so its outline "
               "cannot place the plume",
               r.LY);
        return why;
    }
    for (const auto* rows : {&r.warm_halfwidth, &r.cold_halfwidth})
        for (const auto& row : *rows)
            for (const double w : row)
                if (w < 0.0) {
                    append(why,
                           "the plan view holds a negative half-width (%.1f m), so its outline cannot place the "
                           "plume",
                           w);
                    return why;
                }
    // The 1 K extent downstream, or the grid's length where the run could not measure it.
    const bool measured = r.Lmax && *r.Lmax > 0.0;
    const double extent = measured ? *r.Lmax : r.x_last - r.x_first;
    if (extent > 0.0 && r.LY > kWidestPlume * extent)
        append(why,
               "the plan view's width LY = %.1f m is more than %g times the %s of %.1f m, a width no plume of the "
               "run can have",
               r.LY, kWidestPlume, measured ? "1 K extent" : "grid's length", extent);
    return why;
}

const char* receptor_source_name(ReceptorSource s) {
    return s == ReceptorSource::plan_field ? "plan field" : "section widths";
}

namespace {

// The verdict from the plan field: its value at the receptor month by month, and the distance to
// each month's 1 K outlines traced from it. A receptor beyond the field's extent is unaffected only
// when the field stays below 1 K along the borders that face it in every month.
void judge_by_field(const plan_field::PlanField& f, ReceptorVerdict& v) {
    v.source = ReceptorSource::plan_field;
    const std::size_t nx = f.x.size(), ny = f.y.size();
    const bool beyond = v.x < f.x.front() || v.x > f.x.back() || v.y < f.y.front() || v.y > f.y.back();
    double border = 0.0;  // largest change along the facing borders, K
    for (std::size_t m = 0; m < f.months; ++m) {
        const std::vector<double> values = plan_month(f, m);
        if (beyond) {
            const auto take = [&](std::size_t j, std::size_t i) {
                const double c = values[j * nx + i];
                // An unknown value counts as reached.
                border = std::max(border, std::isnan(c) ? std::numeric_limits<double>::infinity() : std::fabs(c));
            };
            for (std::size_t j = 0; j < ny; ++j) {
                if (v.x < f.x.front()) take(j, 0);
                if (v.x > f.x.back()) take(j, nx - 1);
            }
            for (std::size_t i = 0; i < nx; ++i) {
                if (v.y < f.y.front()) take(0, i);
                if (v.y > f.y.back()) take(ny - 1, i);
            }
        } else {
            const double c = plan_value(f.x, f.y, values, v.x, v.y);
            if (std::isnan(c)) {
                append(v.unjudged, "the plan field has no value at the receptor in month %zu", m + 1);
                break;
            }
            if (c > 0.0 && (!v.warming_K || c > *v.warming_K)) v.warming_K = c;
            if (c < 0.0 && (!v.cooling_K || c < *v.cooling_K)) v.cooling_K = c;
            if (std::fabs(c) >= kReceptorThreshold) v.months_inside.push_back(static_cast<int>(m + 1));
        }
        for (const bool warm : {true, false}) {
            const double d = distance_to_rings(trace_outline(f.x, f.y, values, kReceptorThreshold, warm), v.x, v.y);
            const double at = !beyond && std::find(v.months_inside.begin(), v.months_inside.end(),
                                                   static_cast<int>(m + 1)) != v.months_inside.end()
                                  ? 0.0
                                  : d;
            if (d >= 0.0 && (!v.distance_m || at < *v.distance_m)) {
                v.distance_m = at;
                v.closest_month = static_cast<int>(m + 1);
            }
        }
    }
    if (beyond && !(border < kReceptorThreshold)) {
        v.unjudged.clear();
        append(v.unjudged,
               "the receptor lies beyond the plan field (x %.1f to %.1f m, y %.1f to %.1f m), whose border "
               "towards it reaches %.2f K",
               f.x.front(), f.x.back(), f.y.front(), f.y.back(), border);
    }
    if (!v.unjudged.empty()) {
        v.months_inside.clear();
        v.distance_m.reset();
        v.closest_month = 0;
    }
}

}  // namespace

ReceptorVerdict assess_receptor(const ResultFile& r, const FieldsFile* fields, const LogFigures& log,
                                const MapOrientation& map, const site::Receptor& receptor,
                                const plan_field::PlanField* plan) {
    ReceptorVerdict v;
    v.name = receptor.name;
    to_flow_frame(map, receptor.east, receptor.north, v.x, v.y);
    if (plan == nullptr) v.unjudged = widths_not_physical(r);
    const std::vector<double> xs = grid_x(r);
    const std::size_t months =
        plan != nullptr || !v.unjudged.empty() ? 0 : std::min(r.warm_halfwidth.size(), r.cold_halfwidth.size());
    if (plan != nullptr) judge_by_field(*plan, v);
    for (std::size_t m = 0; m < months; ++m) {
        bool inside = false;
        for (const auto* w : {&r.warm_halfwidth[m], &r.cold_halfwidth[m]}) {
            inside = inside || inside_outline(xs, *w, v.x, v.y);
            const std::optional<double> d = distance_to_outline(xs, *w, v.x, v.y);
            if (d && (!v.distance_m || *d < *v.distance_m)) {
                v.distance_m = d;
                v.closest_month = static_cast<int>(m + 1);
            }
        }
        if (inside) v.months_inside.push_back(static_cast<int>(m + 1));
    }
    std::size_t i = 0;
    if (fields != nullptr && bracket(fields->x, v.x, i)) {
        const double t = (v.x - fields->x[i]) / (fields->x[i + 1] - fields->x[i]);
        for (const auto& month : fields->change)
            for (int k = log.nzA + 1; k <= log.nzA + log.nzH && k < static_cast<int>(month.size()); ++k) {
                const auto& row = month[static_cast<std::size_t>(k)];
                const double c = row[i] + (row[i + 1] - row[i]) * t;
                if (std::isfinite(c) && (!v.centreline_change_K || std::fabs(c) > std::fabs(*v.centreline_change_K)))
                    v.centreline_change_K = c;
            }
    }
    return v;
}

const char* receptor_verdict(const ReceptorVerdict& v) {
    if (!v.unjudged.empty()) return "cannot be judged";
    return v.months_inside.empty() ? "outside 1 K" : "inside 1 K";
}

std::string receptors_section(const std::vector<ReceptorVerdict>& verdicts) {
    bool by_field = false;
    for (const ReceptorVerdict& v : verdicts) by_field = by_field || v.source == ReceptorSource::plan_field;
    std::string h =
        "<h2>Receptors</h2>\n<table class=\"data\">\n<tr><th>Receptor</th><th>Along the flow (m)</th>"
        "<th>Across the flow (m)</th><th>Verdict</th><th>Months inside the 1 K outline</th>"
        "<th>Shortest distance to the 1 K outline (m)</th><th>Centre-line change at its distance (K)</th>";
    h += by_field ? "<th>Largest warming at the receptor (K)</th><th>Strongest cooling at the receptor (K)</th></tr>\n"
                  : "</tr>\n";
    const auto signed_or = [](const std::optional<double>& k, const char* none) {
        std::string t = none;
        if (k) {
            t.clear();
            append(t, "%+.2f", *k);
        }
        return t;
    };
    for (const ReceptorVerdict& v : verdicts) {
        std::string months;
        for (int m : v.months_inside) append(months, "%s%d", months.empty() ? "" : ", ", m);
        std::string distance = "no outline";
        if (v.distance_m) {
            distance.clear();
            append(distance, "%.1f (month %d)", *v.distance_m, v.closest_month);
        }
        std::string verdict = receptor_verdict(v);
        if (!v.unjudged.empty()) {
            verdict += ": ";
            verdict += escape_xml(v.unjudged);
        }
        append(h, "<tr><td>%s</td><td>%.1f</td><td>%.1f</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td>",
               escape_xml(v.name).c_str(), v.x, v.y, verdict.c_str(), months.empty() ? "none" : months.c_str(),
               distance.c_str(), signed_or(v.centreline_change_K, "needs varn --netcdf").c_str());
        if (by_field)
            append(h, "<td>%s</td><td>%s</td>", signed_or(v.warming_K, "none").c_str(),
                   signed_or(v.cooling_K, "none").c_str());
        h += "</tr>\n";
    }
    h += "</table>\n<p class=\"note\">Along the flow from the return well (negative upstream), across it positive to "
         "the left. ";
    h += by_field
             ? "The verdicts come from the plan field of varn_fields.nc: a receptor is inside in a month when the "
               "field's change there (bilinear between its grid points) is 1 K or more, warm or cold; the outlines are "
               "traced from the same field. A receptor beyond the field is outside only when the field stays below "
               "1 K along the borders that face it. "
             : "A receptor is inside in a month when it lies within that month's warm or cold 1 K outline of the "
               "plan view (the outline the GeoJSON holds). ";
    h += "The centre-line change is the largest deviation of any filter "
         "layer on the flow line through the well at the receptor's distance, over the months: an upper bound for a "
         "receptor beside that line.</p>\n";
    return h;
}

}  // namespace permit
