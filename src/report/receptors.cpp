/*
 * Judges a place on the map against a run's 1 K outlines and sets the verdicts out as an HTML
 * table. The place is turned into the flow frame, with the well as origin; then each month's warm
 * and cold outline is tested for holding it and measured for its distance. An outline is a list of
 * half-widths along x, mirrored about the flow axis, and a half-width that is not positive means
 * no plume there. With a fields file the change on the axis at the same x is added.
 */
#include "report/receptors.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/text.hpp"

namespace report {

namespace {

constexpr double kDegree = 3.1415926535898 / 180.0;

// Index i with xs[i] <= x <= xs[i + 1]; false outside the grid.
bool bracket(const std::vector<double>& xs, double x, std::size_t& i) {
    // The negated comparisons also turn away a NaN x. Two points are the least, since callers read
    // xs[i + 1].
    if (xs.size() < 2 || !(x >= xs.front()) || !(x <= xs.back())) return false;
    // On xs = {0, 10, 20}, x = 10 gives index 2 and so i = 1; x = 20 gives 3, then 2, which the
    // last step pulls back to 1.
    i = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
    i = i == 0 ? 0 : i - 1;
    if (i + 1 >= xs.size()) i = xs.size() - 2;
    return true;
}

// NaN fails the comparison too and becomes 0, so it counts as no plume.
double positive(double w) { return w > 0.0 ? w : 0.0; }

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // The foot of the perpendicular, held to the segment: from (0, 0) to (10, 0), the point (13,
    // 4) gives t = 1.3, cut to 1, and the distance 5. A segment of no length is measured as its
    // one point.
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

void to_flow_frame(const MapOrientation& map, double east, double north, double& x, double& y) {
    // The inverse of the map placement: x along the flow direction (sin a, cos a), y to its left.
    const double s = std::sin(map.flow_azimuth * kDegree), c = std::cos(map.flow_azimuth * kDegree);
    const double de = east - map.east, dn = north - map.north;
    // At azimuth 90 (s = 1, c = 0) a place 100 m east of the well gets x = 100, y = 0, and one 100
    // m north gets x = 0, y = 100.
    x = de * s + dn * c;
    y = -de * c + dn * s;
}

bool inside_outline(const std::vector<double>& xs, const std::vector<double>& w, double x, double y) {
    std::size_t i = 0;
    if (w.size() < xs.size() || !bracket(xs, x, i)) return false;
    const double wl = positive(w[i]), wr = positive(w[i + 1]);
    const double span = xs[i + 1] - xs[i];
    // Half-widths 2 at x = 10 and 4 at x = 20 give 3 at x = 15, so y = 3 is still inside. Two grid
    // points at one x take the wider value.
    const double wx = span > 0.0 ? wl + (wr - wl) * (x - xs[i]) / span : std::max(wl, wr);
    return wx > 0.0 && std::fabs(y) <= wx;
}

// Empty when no half-width is positive. Separate plumes along the axis each get a ring, and the
// nearest counts.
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
        // Back along the left side; the test before the decrement lets the unsigned k reach a even
        // when a is 0.
        for (std::size_t k = b + 1; k-- > a;) ring.emplace_back(xs[k], positive(w[k]));
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const auto& p = ring[k];
            // The wrap to the first point closes the ring, with a straight edge across the axis
            // where the plume reaches the grid's end.
            const auto& q = ring[(k + 1) % ring.size()];
            const double d = segment_distance(x, y, p.first, p.second, q.first, q.second);
            if (!best || d < *best) best = d;
        }
        i = j;
    }
    // The rings give the distance to the edge, which is above 0 for a point well inside.
    if (best && inside_outline(xs, w, x, y)) best = 0.0;
    return best;
}

ReceptorVerdict assess_receptor(const ResultFile& r, const FieldsFile* fields, const LogFigures& log,
                                const MapOrientation& map, const site::Receptor& receptor) {
    ReceptorVerdict v;
    v.name = receptor.name;
    to_flow_frame(map, receptor.east, receptor.north, v.x, v.y);
    const std::vector<double> xs = grid_x(r);
    const std::size_t months = std::min(r.warm_halfwidth.size(), r.cold_halfwidth.size());
    for (std::size_t m = 0; m < months; ++m) {
        bool inside = false;
        for (const auto* w : {&r.warm_halfwidth[m], &r.cold_halfwidth[m]}) {
            inside = inside || inside_outline(xs, *w, v.x, v.y);
            const std::optional<double> d = distance_to_outline(xs, *w, v.x, v.y);
            // The strict comparison keeps the earliest month when two are equally close.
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
                // Compared by magnitude but kept with its sign: -0.8 replaces +0.5.
                if (std::isfinite(c) && (!v.centreline_change_K || std::fabs(c) > std::fabs(*v.centreline_change_K)))
                    v.centreline_change_K = c;
            }
    }
    return v;
}

const char* receptor_verdict(const ReceptorVerdict& v) { return v.months_inside.empty() ? "outside 1 K" : "inside 1 K"; }

std::string receptors_section(const std::vector<ReceptorVerdict>& verdicts) {
    std::string h = "<h2>Receptors</h2>\n<table class=\"data\">\n<tr><th>Receptor</th><th>Along the flow (m)</th>"
                    "<th>Across the flow (m)</th><th>Verdict</th><th>Months inside the 1 K outline</th>"
                    "<th>Shortest distance to the 1 K outline (m)</th><th>Centre-line change at its distance (K)</th></tr>\n";
    for (const ReceptorVerdict& v : verdicts) {
        std::string months;
        for (int m : v.months_inside) append(months, "%s%d", months.empty() ? "" : ", ", m);
        // These texts stay in the cells whose value is missing.
        std::string distance = "no outline", change = "needs varn --netcdf";
        if (v.distance_m) {
            distance.clear();
            append(distance, "%.1f (month %d)", *v.distance_m, v.closest_month);
        }
        if (v.centreline_change_K) {
            change.clear();
            append(change, "%+.2f", *v.centreline_change_K);
        }
        append(h, "<tr><td>%s</td><td>%.1f</td><td>%.1f</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n",
               escape_xml(v.name).c_str(), v.x, v.y, receptor_verdict(v), months.empty() ? "none" : months.c_str(),
               distance.c_str(), change.c_str());
    }
    h += "</table>\n<p class=\"note\">Along the flow from the return well (negative upstream), across it positive to "
         "the left. A receptor is inside in a month when it lies within that month's warm or cold 1 K outline of the "
         "plan view (the outline the GeoJSON holds). The centre-line change is the largest deviation of any filter "
         "layer on the flow line through the well at the receptor's distance, over the months: an upper bound for a "
         "receptor beside that line.</p>\n";
    return h;
}

}  // namespace report
