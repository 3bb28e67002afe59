/*
 * Judges month by month whether a receptor or a property line lies within the 1 K change, how far
 * it is from the nearest outline and how large the change is, then renders the verdicts as an HTML
 * table. Points are turned from map coordinates into the flow frame first; a single receptor and a
 * sampled line then take the same path through assess_points. The outlines come from the plan
 * field if there is one, else from the half-width rows handed in, else from the result file's own
 * half-widths. A reason in `unjudged` takes precedence over the month and distance results, so the
 * wording of a verdict tests it first.
 */
#include "permit/receptors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/text.hpp"
#include "permit/plan_contours.hpp"
#include "texts/texts.hpp"

namespace permit {

namespace {

constexpr double kDegree = 3.1415926535898 / 180.0;
// The threshold of a receptor's verdict, K.
constexpr double kReceptorThreshold = 1.0;
// A plan-view width more than this many times the 1 K extent is no plume's width.
constexpr double kWidestPlume = 10.0;
// Most points a property line is sampled at.
constexpr double kMostLinePoints = 20000.0;

// Index i with xs[i] <= x <= xs[i + 1]; false outside the grid.
bool bracket(const std::vector<double>& xs, double x, std::size_t& i) {
    // The comparisons are negated so that a NaN x fails them and is refused like a point outside.
    if (xs.size() < 2 || !(x >= xs.front()) || !(x <= xs.back())) return false;
    // For xs = {0, 10, 20}, x = 10 gives cell 1. x = 20 makes upper_bound return the end, which
    // would give 2, so the clamp below pulls it back to cell 1, the last one with a right-hand
    // neighbour.
    i = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
    i = i == 0 ? 0 : i - 1;
    if (i + 1 >= xs.size()) i = xs.size() - 2;
    return true;
}

// NaN fails the comparison too, so an unknown width counts as no width.
double positive(double w) { return w > 0.0 ? w : 0.0; }

// Projects the point on the line through a and b, then clamps the foot to the segment, so beyond
// either end the distance is to that end point. A segment of zero length is treated as the point
// a, which avoids dividing by zero.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// With a flow azimuth of 90 degrees, s = 1 and c = 0, so a point 30 m east and 10 m north of the
// map origin becomes x = 30, y = 10: east is downstream and north is to the left.
void to_flow_frame(const MapOrientation& map, double east, double north, double& x, double& y) {
    // The inverse of the map placement: x along the flow direction (sin a, cos a), y to its left.
    const double s = std::sin(map.flow_azimuth * kDegree), c = std::cos(map.flow_azimuth * kDegree);
    const double de = east - map.east, dn = north - map.north;
    x = de * s + dn * c;
    y = -de * c + dn * s;
}

// The largest distance between where the plan field places its grid points and where the map
// orientation would place them. NaN says that the field lacks a coordinate pair for each grid
// point, so nothing could be compared; callers must test for it, as NaN fails ordinary
// comparisons.
double placement_gap(const plan_field::PlanField& f, const MapOrientation& map) {
    const std::size_t nx = f.x.size(), ny = f.y.size();
    if (f.easting.size() != nx * ny || f.northing.size() != nx * ny) return std::numeric_limits<double>::quiet_NaN();
    const double s = std::sin(map.flow_azimuth * kDegree), c = std::cos(map.flow_azimuth * kDegree);
    double gap = 0.0;
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) {
            // The forward placement that to_flow_frame inverts; the signs of the two have to stay
            // matched.
            const double e = map.east + f.x[i] * s - f.y[j] * c, n = map.north + f.x[i] * c + f.y[j] * s;
            gap = std::max(gap, std::hypot(f.easting[j * nx + i] - e, f.northing[j * nx + i] - n));
        }
    return gap;
}

// The outline is symmetric about the flow axis, so one half-width at x decides for both sides. A
// point on the outline counts as inside.
bool inside_outline(const std::vector<double>& xs, const std::vector<double>& w, double x, double y) {
    std::size_t i = 0;
    if (w.size() < xs.size() || !bracket(xs, x, i)) return false;
    const double wl = positive(w[i]), wr = positive(w[i + 1]);
    const double span = xs[i + 1] - xs[i];
    // Linear between the grid points: with half-widths 0 and 8 m at 0 and 10 m, x = 5 gives 4 m,
    // so y = -3 is inside and y = 5 is not. Coinciding grid points take the wider value instead of
    // dividing by zero.
    const double wx = span > 0.0 ? wl + (wr - wl) * (x - xs[i]) / span : std::max(wl, wr);
    // Without the first test a point exactly on the axis would count as inside where the outline
    // has no width.
    return wx > 0.0 && std::fabs(y) <= wx;
}

// Treats each unbroken run of positive half-widths as a closed ring of its own and takes the
// shortest distance to any ring edge. Empty when no half-width is positive, which is how a month
// without an outline is told from a distance of zero.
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
        // For widths {0, 3, 5, 0} the run is points 1 to 2 and the ring spans points 0 to 3,
        // tapering to the axis at both ends, the same shape inside_outline interpolates. A run
        // that reaches the end of the grid has no neighbour there and is closed by a straight edge
        // across the axis.
        std::vector<std::pair<double, double>> ring;
        for (std::size_t k = a; k <= b; ++k) ring.emplace_back(xs[k], -positive(w[k]));
        // Walks back from b to a on the left side. Testing before the decrement lets the unsigned
        // index include a even when a is 0.
        for (std::size_t k = b + 1; k-- > a;) ring.emplace_back(xs[k], positive(w[k]));
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const auto& p = ring[k];
            const auto& q = ring[(k + 1) % ring.size()];
            const double d = segment_distance(x, y, p.first, p.second, q.first, q.second);
            if (!best || d < *best) best = d;
        }
        // Resume after this run, so that its points do not start further rings.
        i = j;
    }
    // The edge distance is positive for a point within the ring as well, so the inside case has to
    // be set to zero separately.
    if (best && inside_outline(xs, w, x, y)) best = 0.0;
    return best;
}

// Returns the reason why the run's own half-widths cannot carry a verdict, or an empty string when
// none of the tests objects. The text goes straight into `unjudged`, where being non-empty is what
// stops the judgement.
std::string widths_not_physical(const ResultFile& r, texts::Language lang) {
    using texts::T;
    if (r.LY < 0.0) return texts::say<T::permit_reason_negative_ly>(lang, r.LY);
    for (const auto* rows : {&r.warm_halfwidth, &r.cold_halfwidth})
        for (const auto& row : *rows)
            for (const double w : row)
                if (w < 0.0) return texts::say<T::permit_reason_negative_width>(lang, w);
    // The 1 K extent downstream, or the grid's length where the run could not measure it.
    const bool measured = r.Lmax && *r.Lmax > 0.0;
    // With a measured extent of 50 m, an LY above 500 m is refused. An extent of zero or less
    // skips the test, since it gives no scale to compare with.
    const double extent = measured ? *r.Lmax : r.x_last - r.x_first;
    if (extent > 0.0 && r.LY > kWidestPlume * extent)
        return measured ? texts::say<T::permit_reason_too_wide_extent>(lang, r.LY, kWidestPlume, extent)
                        : texts::say<T::permit_reason_too_wide_grid>(lang, r.LY, kWidestPlume, extent);
    return {};
}

const char* receptor_source_name(ReceptorSource s) {
    return s == ReceptorSource::plan_field ? "plan field" : "section widths";
}

namespace {

using Points = std::vector<std::pair<double, double>>;  // flow frame, m

// The verdict from the plan field: its value at the receptor's points month by month, and the
// distance to each month's 1 K outlines traced from it (once a month for all points). A point
// beyond the field's extent is unaffected only when the field stays below 1 K along the borders
// that face it in every month.
void judge_by_field(const plan_field::PlanField& f, const Points& points, ReceptorVerdict& v, texts::Language lang) {
    v.source = ReceptorSource::plan_field;
    const std::size_t nx = f.x.size(), ny = f.y.size();
    const auto beyond = [&](const std::pair<double, double>& p) {
        return p.first < f.x.front() || p.first > f.x.back() || p.second < f.y.front() || p.second > f.y.back();
    };
    // Gathered over all points and months and tested once after the loop, so one high border value
    // in a single month is enough to leave the whole receptor or line unjudged.
    double border = 0.0;  // largest change along the borders that face a point beyond, K
    double nearest = std::numeric_limits<double>::infinity();
    // A reason set inside the loop also ends it: the break below leaves the points, this condition
    // leaves the months.
    for (std::size_t m = 0; m < f.months && v.unjudged.empty(); ++m) {
        const std::vector<double> values = plan_month(f, m);
        const std::vector<PlanRing> warm = trace_outline(f.x, f.y, values, kReceptorThreshold, true);
        const std::vector<PlanRing> cold = trace_outline(f.x, f.y, values, kReceptorThreshold, false);
        bool inside = false;
        for (const auto& p : points) {
            bool in_month = false;
            if (beyond(p)) {
                // Reads one border value of this month. Infinity for an unknown value makes the
                // final border test fail, so a gap in the field cannot pass for an unaffected
                // border.
                const auto take = [&](std::size_t j, std::size_t i) {
                    const double c = values[j * nx + i];
                    // An unknown value counts as reached.
                    border = std::max(border, std::isnan(c) ? std::numeric_limits<double>::infinity() : std::fabs(c));
                };
                // A point beyond a corner faces two borders, and both are scanned over their full
                // length.
                for (std::size_t j = 0; j < ny; ++j) {
                    if (p.first < f.x.front()) take(j, 0);
                    if (p.first > f.x.back()) take(j, nx - 1);
                }
                for (std::size_t i = 0; i < nx; ++i) {
                    if (p.second < f.y.front()) take(0, i);
                    if (p.second > f.y.back()) take(ny - 1, i);
                }
            } else {
                const double c = plan_value(f.x, f.y, values, p.first, p.second);
                // The point is on the grid, so NaN here means that a corner of its cell is
                // unknown. One such point in one month leaves the verdict open for the whole line.
                if (std::isnan(c)) {
                    v.unjudged = texts::say<texts::T::permit_reason_no_field_value>(
                        lang, texts::month_name(lang, static_cast<int>(m + 1), static_cast<int>(f.months)));
                    break;
                }
                // Warming and cooling are kept apart by sign, and each stays empty if it did not
                // occur. The largest change below compares magnitudes but keeps the sign: -1.4 K
                // replaces 1.2 K.
                if (c > 0.0 && (!v.warming_K || c > *v.warming_K)) v.warming_K = c;
                if (c < 0.0 && (!v.cooling_K || c < *v.cooling_K)) v.cooling_K = c;
                if (!v.largest_change_K || std::fabs(c) > std::fabs(*v.largest_change_K)) {
                    v.largest_change_K = c;
                    v.change_month = static_cast<int>(m + 1);
                }
                // Exactly 1 K counts as inside here, whereas trace_outline draws the region
                // strictly above the threshold.
                in_month = std::fabs(c) >= kReceptorThreshold;
            }
            inside = inside || in_month;
            for (const auto* rings : {&warm, &cold}) {
                // Negative when the month has no ring of this kind, so the tests on d below keep
                // that from being taken as a very short distance.
                const double d = distance_to_rings(*rings, p.first, p.second);
                const double at = in_month ? 0.0 : d;
                if (d >= 0.0 && (!v.distance_m || at < *v.distance_m)) {
                    v.distance_m = at;
                    v.closest_month = static_cast<int>(m + 1);
                }
                // Remembers which point of a line came closest, so that the reported x and y
                // belong to the reported distance. On a tie the earlier month and point stay.
                if (d >= 0.0 && at < nearest) {
                    nearest = at;
                    v.x = p.first;
                    v.y = p.second;
                }
            }
        }
        if (inside) v.months_inside.push_back(static_cast<int>(m + 1));
    }
    // A single point beyond the field with a border value of 1 K or more is enough: the change may
    // reach past the field, and its values cannot tell how far.
    if (!(border < kReceptorThreshold)) {
        v.unjudged = texts::say<texts::T::permit_reason_beyond_field>(lang, f.x.front(), f.x.back(), f.y.front(),
                                                                      f.y.back(), border);
    }
    // The loop may already have recorded months, a distance and a largest change before the reason
    // arose; they are withdrawn so that a partial result is not read as a verdict.
    if (!v.unjudged.empty()) {
        v.months_inside.clear();
        v.distance_m.reset();
        v.closest_month = 0;
        v.largest_change_K.reset();
        v.change_month = 0;
    }
}

// The verdict at a set of points (one receptor, or the points along a property line): inside in
// a month when any point is, the distance the shortest of any point.
ReceptorVerdict assess_points(const ResultFile& r, const FieldsFile* fields, const LogFigures& log,
                              const std::string& name, const Points& points, const plan_field::PlanField* plan,
                              const ThresholdRows* outline, texts::Language lang) {
    // Requires at least one point, as the first one supplies the position reported when no outline
    // is found.
    ReceptorVerdict v;
    v.name = name;
    v.measure = plan != nullptr ? kPlanFieldMeasure : outline != nullptr ? kAnyLayerMeasure : kFilterMeanMeasure;
    v.x = points.front().first;
    v.y = points.front().second;
    // The plausibility test concerns the result file's own half-widths, so it is skipped when
    // another source supplies the outlines.
    if (plan == nullptr && outline == nullptr) v.unjudged = widths_not_physical(r, lang);
    const std::vector<double> xs = grid_x(r);
    const auto& warm = outline != nullptr ? outline->warm : r.warm_halfwidth;
    const auto& cold = outline != nullptr ? outline->cold : r.cold_halfwidth;
    // Zero months switches off the half-width loop, either because the plan field judges instead
    // or because the widths were refused. Otherwise the shorter of the two lists limits the loop,
    // as both are indexed by month.
    const std::size_t months = plan != nullptr || !v.unjudged.empty() ? 0 : std::min(warm.size(), cold.size());
    if (plan != nullptr) judge_by_field(*plan, points, v, lang);
    std::optional<double> nearest;
    for (std::size_t m = 0; m < months; ++m) {
        bool inside = false;
        for (const auto& p : points)
            for (const auto* w : {&warm[m], &cold[m]}) {
                inside = inside || inside_outline(xs, *w, p.first, p.second);
                const std::optional<double> d = distance_to_outline(xs, *w, p.first, p.second);
                // Strictly shorter, so the first month to reach the shortest distance is named;
                // once a point is inside at 0.0, later months do not replace it.
                if (d && (!v.distance_m || *d < *v.distance_m)) {
                    v.distance_m = d;
                    v.closest_month = static_cast<int>(m + 1);
                }
                if (d && (!nearest || *d < *nearest)) {
                    nearest = d;
                    v.x = p.first;
                    v.y = p.second;
                }
            }
        if (inside) v.months_inside.push_back(static_cast<int>(m + 1));
    }
    // The change on the centre line at each point's distance along the flow, largest over the
    // filter layers and the months.
    for (const auto& p : points) {
        std::size_t i = 0;
        // Without the fields file, or for a point upstream or downstream of its grid, there is no
        // centre-line value, and the table shows a text in its place.
        if (fields == nullptr || !bracket(fields->x, p.first, i)) continue;
        const double t = (p.first - fields->x[i]) / (fields->x[i + 1] - fields->x[i]);
        for (std::size_t m = 0; m < fields->change.size(); ++m) {
            const auto& month = fields->change[m];
            // With nzA = 2 and nzH = 3 these are rows 3, 4 and 5, the same rows
            // permit_measure_rows uses. The second bound stops at the rows the section really has.
            for (int k = log.nzA + 1; k <= log.nzA + log.nzH && k < static_cast<int>(month.size()); ++k) {
                const auto& row = month[static_cast<std::size_t>(k)];
                // Between 0.8 K and 0.4 K a quarter of the way along, this gives 0.7 K. If either
                // end is NaN the result is too, and the finite test drops it.
                const double c = row[i] + (row[i + 1] - row[i]) * t;
                if (std::isfinite(c) && (!v.centreline_change_K || std::fabs(c) > std::fabs(*v.centreline_change_K))) {
                    v.centreline_change_K = c;
                    // With a plan field, change_month already names the month of the field's own
                    // largest change and must not be overwritten by the centre line's.
                    if (plan == nullptr) v.change_month = static_cast<int>(m + 1);
                }
            }
        }
    }
    // Without the plan field the change at the receptor is bounded by the centre line's.
    if (plan == nullptr && v.unjudged.empty()) v.largest_change_K = v.centreline_change_K;
    // The centre-line loop may have set a month although the verdict is unjudged and has no
    // largest change; a month is not kept without its value.
    if (!v.largest_change_K) v.change_month = 0;
    return v;
}

}  // namespace

ReceptorVerdict assess_receptor(const ResultFile& r, const FieldsFile* fields, const LogFigures& log,
                                const MapOrientation& map, const site::Receptor& receptor,
                                const plan_field::PlanField* plan, const ThresholdRows* outline, texts::Language lang) {
    double x = 0.0, y = 0.0;
    to_flow_frame(map, receptor.east, receptor.north, x, y);
    // A receptor is a set of one point, so the reported x and y are its own position.
    return assess_points(r, fields, log, receptor.name, {{x, y}}, plan, outline, lang);
}

// Keeps the line's vertices and fills the segments between them with evenly spaced points, so that
// a plume crossing between two distant vertices is noticed. An empty line gives no points.
std::vector<std::pair<double, double>> sample_line(const std::vector<std::pair<double, double>>& line, double spacing) {
    std::vector<std::pair<double, double>> out;
    if (line.empty()) return out;
    // The total length sets the coarsest step: 100 km at a spacing of 2 m would need 50000 points,
    // so the step becomes 100000 / 20000 = 5 m.
    double length = 0.0;
    for (std::size_t k = 1; k < line.size(); ++k)
        length += std::hypot(line[k].first - line[k - 1].first, line[k].second - line[k - 1].second);
    // A line far longer than the grid gets coarser steps rather than points without end.
    const double step = std::max(spacing, length / kMostLinePoints);
    out.push_back(line.front());
    for (std::size_t k = 1; k < line.size(); ++k) {
        const auto& a = line[k - 1];
        const auto& b = line[k];
        const double d = std::hypot(b.first - a.first, b.second - a.second);
        // Rounded up so that the spacing stays within the step: 25 m at a step of 10 m gives 3
        // parts of 8.33 m. At least one part is made, so a repeated vertex is kept and the
        // division by n is valid.
        const int n = std::max(1, static_cast<int>(std::ceil(d / step)));
        for (int s = 1; s <= n; ++s) {
            const double t = static_cast<double>(s) / n;
            out.emplace_back(a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t);
        }
    }
    return out;
}

// Half the finest grid spacing in use, so neighbouring samples are closer together than grid
// points. With Gdx = 5 m and a plan field spaced 2 m at its finest, the result is 1 m.
double line_spacing(const ResultFile& r, const plan_field::PlanField* plan) {
    // Infinity stands for no spacing known yet: any real spacing is smaller, and if none turns up
    // the function falls back to 1 m.
    double h = r.Gdx > 0.0 ? r.Gdx : std::numeric_limits<double>::infinity();
    if (plan != nullptr) {
        for (const auto* axis : {&plan->x, &plan->y})
            for (std::size_t i = 1; i < axis->size(); ++i) h = std::min(h, (*axis)[i] - (*axis)[i - 1]);
    }
    return std::isfinite(h) ? 0.5 * h : 1.0;
}

ReceptorVerdict assess_boundary(const ResultFile& r, const FieldsFile* fields, const LogFigures& log,
                                const MapOrientation& map, const site::Boundary& boundary,
                                const plan_field::PlanField* plan, const ThresholdRows* outline, texts::Language lang) {
    Points line;
    // The vertices are turned before sampling, because the spacing is measured against grids in
    // the flow frame. The boundary must have at least one point, which assess_points relies on.
    for (const auto& [e, n] : boundary.points) {
        line.emplace_back();
        to_flow_frame(map, e, n, line.back().first, line.back().second);
    }
    ReceptorVerdict v =
        assess_points(r, fields, log, boundary.name, sample_line(line, line_spacing(r, plan)), plan, outline, lang);
    v.boundary = true;
    return v;
}

const char* receptor_verdict(const ReceptorVerdict& v, texts::Language lang) {
    using texts::T;
    // An unjudged verdict has no months inside and would otherwise read as outside.
    if (!v.unjudged.empty()) return texts::text(lang, T::permit_unjudged);
    return texts::text(lang, v.months_inside.empty() ? T::permit_outside : T::permit_inside);
}

std::string receptors_section(const std::vector<ReceptorVerdict>& verdicts, texts::Language lang, int months) {
    using texts::T;
    // One verdict from the plan field is enough to add the warming and cooling columns to every
    // row, which keeps the rows as long as the head.
    bool by_field = false;
    for (const ReceptorVerdict& v : verdicts) by_field = by_field || v.source == ReceptorSource::plan_field;
    std::string h = texts::say_html<T::permit_receptors_head>(lang);
    // The head's row is closed here rather than in the head text, so that the two extra column
    // titles can still join it.
    h += by_field ? texts::say_html<T::permit_receptors_head_field>(lang) + "</tr>\n" : "</tr>\n";
    const auto words = [lang](T id) { return ascii_markup(texts::text(lang, id)); };
    // Formats a change with its sign, or gives the stated words when there is none. The text is
    // cleared first because append adds to what is already there.
    const auto signed_or = [](const std::optional<double>& k, const std::string& none) {
        std::string t = none;
        if (k) {
            t.clear();
            append(t, "%+.2f", *k);
        }
        return t;
    };
    for (const ReceptorVerdict& v : verdicts) {
        // The months by name; a receptor inside all year says so in two words.
        std::string inside;
        // The test on months matters when the count is 0: an empty list would then equal it and be
        // reported as inside all year.
        if (months > 0 && static_cast<int>(v.months_inside.size()) == months) {
            inside = words(T::permit_all_months);
        } else {
            for (int m : v.months_inside) {
                if (!inside.empty()) inside += ", ";
                inside += ascii_html(texts::month_name(lang, m, months));
            }
        }
        std::string distance = words(T::permit_no_outline);
        if (v.distance_m) {
            distance.clear();
            append(distance, "%.1f (%s)", *v.distance_m,
                   ascii_html(texts::month_name(lang, v.closest_month, months)).c_str());
        }
        std::string verdict = ascii_markup(receptor_verdict(v, lang));
        // The reason follows the verdict in the same cell, so the reader sees why there is no
        // judgement.
        if (!v.unjudged.empty()) {
            verdict += ": ";
            verdict += ascii_html(v.unjudged);
        }
        std::string name = ascii_html(v.name);
        if (v.boundary) {
            name += " (";
            name += words(T::permit_property_line);
            name += ')';
        }
        append(h, "<tr><td>%s</td><td>%.1f</td><td>%.1f</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td>", name.c_str(),
               v.x, v.y, verdict.c_str(), inside.empty() ? words(T::permit_none).c_str() : inside.c_str(),
               distance.c_str(), signed_or(v.centreline_change_K, words(T::permit_needs_netcdf)).c_str());
        // The same flag that widened the head. A verdict without a warming or cooling value gets
        // the word for none, not an empty cell.
        if (by_field)
            append(h, "<td>%s</td><td>%s</td>", signed_or(v.warming_K, words(T::permit_none)).c_str(),
                   signed_or(v.cooling_K, words(T::permit_none)).c_str());
        h += "</tr>\n";
    }
    h += "</table>\n<p class=\"note\">";
    h += texts::say_html<T::permit_receptors_note_frame>(lang);
    h += ' ';
    // The note has to match the source of the distances, so it follows the same flag as the
    // columns.
    h += by_field ? texts::say_html<T::permit_receptors_note_field>(lang)
                  : texts::say_html<T::permit_receptors_note_widths>(lang);
    h += ' ';
    // The measure of the outline, where it is the permit figure's rather than the run's own.
    if (!verdicts.empty() && std::string(verdicts.front().measure) == kAnyLayerMeasure)
        h += texts::say_html<T::permit_receptors_note_any_layer>(lang) + ' ';
    h += texts::say_html<T::permit_receptors_note_centre>(lang);
    h += "</p>\n";
    return h;
}

}  // namespace permit
