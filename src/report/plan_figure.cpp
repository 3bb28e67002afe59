// The plan view as a permit figure: the envelope of the warm and of the cold anomaly over the
// months, each one outline, with the month of the largest outline named; on request each
// month's outline as a thin line; the capture zone closed at its stagnation point; below the
// plot the flow arrow and a scale bar; with a map orientation also a north arrow and the grid
// of the map's coordinates, labelled at the plot's top and right edges.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "report/figure_layout.hpp"
#include "report/figures.hpp"
#include "report/first_page.hpp"
#include "permit/plan_outlines.hpp"
#include "report/svg_plot.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

using namespace layout;

constexpr double kPlanMaxHeight = 420.0;
// Share by which the plan view reaches beyond the widest outline.
constexpr double kPlanMargin = 1.08;
// With no anomaly to show, the plan view runs until the capture half-width has reached this
// share of its largest value: further downstream the capture zone is a band of constant width.
constexpr double kCaptureGrown = 0.95;
// With no capture zone either, the plan view shows this many capture widths Bmax.
constexpr double kPlanBmaxLengths = 10.0;
// Least height of the plan view, so that the rotated axis title and the arrows fit beside it.
constexpr double kPlanMinHeight = 160.0;
// A half-width beyond this is no width a figure can show, m.
constexpr double kWidestDrawn = 1e9;
constexpr double kDegree = 3.1415926535898 / 180.0;
constexpr double kTwoPi = 2.0 * 3.1415926535898;
// The view reaches this share of the stagnation point's distance upstream beyond it, at least
// kStagnationMargin m, so that the closed end of the capture zone stands clear of the frame.
constexpr double kStagnationShare = 0.2;
constexpr double kStagnationMargin = 1.0;
// Height of the row below the plot that holds the flow arrow, the scale bar and the north arrow.
constexpr double kMarksRow = 44.0;

constexpr const char* kWarm = "#d73027";
constexpr const char* kCold = "#4575b4";

using texts::Language;
using texts::T;

// A page text in the page's language, as ASCII markup that SVG reads as well.
template <T id, class... A>
std::string page_text(Language lang, const A&... args) {
    return texts::say_html<id>(lang, args...);
}

// The first n characters of a UTF-8 text (a month's abbreviation).
std::string first_characters(const std::string& utf8, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < utf8.size() && count < n; ++count) {
        ++at;
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
    }
    return utf8.substr(0, at);
}

// Width of a line of the figure's words in px (12 px sans-serif, generous); an entity such as
// &#228; is one character.
double words_width(const std::string& text) {
    double chars = 0.0;
    for (std::size_t i = 0; i < text.size(); ++i, chars += 1.0)
        if (text[i] == '&' && text.find(';', i) != std::string::npos) i = text.find(';', i);
    return chars * 0.6 * 12.0;
}

// Why the plan view ends where it does.
enum class PlanEnd { whole_grid, outlines, capture_growth, bmax_lengths };

// What the plan view shows: the grid points up to its end and the rows cropped to them, with
// widths that are not numbers, negative or beyond any drawable size taken as 0.
struct PlanData {
    PlanEnd why = PlanEnd::whole_grid;
    std::vector<double> xs;
    std::vector<std::vector<double>> warm, cold;  // [month][i]
    std::vector<double> warm_envelope, cold_envelope;
    // The month (1-based) whose outline reaches furthest downstream, the larger area deciding
    // between months that reach equally far; 0 when no month reaches the threshold.
    int warm_largest = 0, cold_largest = 0;
    // The edge of the capture zone (y >= 0) from the stagnation point to the view's end.
    std::vector<PlanPoint> capture_edge;
    double x_start = 0.0;  // upstream end of the view: x_first, or further up for a marked point
    double x_end = 0.0;
    double widest = 0.0;
};

double drawable(double w) { return w > 0.0 && w <= kWidestDrawn ? w : 0.0; }

// Runs of consecutive points with a positive half-width, as [first, last] index pairs.
std::vector<std::pair<std::size_t, std::size_t>> positive_runs(const std::vector<double>& w) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (!(w[i] > 0.0)) continue;
        std::size_t j = i;
        while (j + 1 < w.size() && w[j + 1] > 0.0) ++j;
        runs.emplace_back(i, j);
        i = j;
    }
    return runs;
}

// The grid points that the plan view shows, counted from x_first. The output grid runs as far
// downstream as the run's column model; the 1 K anomaly usually ends a small part of the way
// along it. At equal scales in x and y a plot of the whole grid would shrink the anomaly to a
// strip a few pixels high, so the view ends a margin after the last outline instead.
std::size_t plan_points(const ResultFile& r, const std::vector<double>& xs, PlanEnd& why) {
    const std::size_t n = xs.size();
    std::size_t last = 0;
    bool any = false;
    for (const auto* rows : {&r.warm_halfwidth, &r.cold_halfwidth})
        for (const auto& w : *rows)
            for (std::size_t i = 0; i < n && i < w.size(); ++i)
                if (drawable(w[i]) > 0.0) {
                    last = std::max(last, i);
                    any = true;
                }
    double target = 0.0;
    if (any) {
        why = PlanEnd::outlines;
    } else {
        double widest = 0.0;
        for (const double c : r.capture_halfwidth) widest = std::max(widest, drawable(c));
        if (widest > 0.0) {
            why = PlanEnd::capture_growth;
            while (last + 1 < n && drawable(r.capture_halfwidth[last]) < kCaptureGrown * widest) ++last;
        } else if (drawable(r.Bmax) > 0.0) {
            why = PlanEnd::bmax_lengths;
            target = r.x_first + kPlanBmaxLengths * r.Bmax;
        } else {
            why = PlanEnd::whole_grid;
            return n;
        }
    }
    if (why != PlanEnd::bmax_lengths)
        target = xs[last] + std::max(kTailShare * (xs[last] - r.x_first), kTailSpacings * r.Gdx);
    // The view ends on the first grid point at or beyond the target, never beyond the grid.
    std::size_t end = 1;
    while (end + 1 < n && xs[end] < target - 1e-9 * r.Gdx) ++end;
    if (end + 1 >= n) why = PlanEnd::whole_grid;
    return end + 1;
}

// The month whose outline reaches furthest downstream; between months that reach equally far,
// the one of the larger area. 0 when no month has an outline.
int largest_month(const std::vector<std::vector<double>>& rows) {
    int best = 0;
    std::size_t best_reach = 0;
    double best_area = 0.0;
    for (std::size_t m = 0; m < rows.size(); ++m) {
        std::size_t reach = 0;
        double area = 0.0;
        bool any = false;
        for (std::size_t i = 0; i < rows[m].size(); ++i)
            if (rows[m][i] > 0.0) {
                reach = i;
                area += rows[m][i];
                any = true;
            }
        if (any && (best == 0 || reach > best_reach || (reach == best_reach && area > best_area))) {
            best = static_cast<int>(m) + 1;
            best_reach = reach;
            best_area = area;
        }
    }
    return best;
}

// Step 1: what to show, cropped and cleaned, with the envelope over the months.
PlanData plan_data(const ResultFile& r) {
    PlanData d;
    d.xs = grid_x(r);
    const std::size_t shown = std::min(plan_points(r, d.xs, d.why), d.xs.size());
    d.xs.resize(shown);
    auto cropped = [shown](const std::vector<double>& w) {
        std::vector<double> out(shown, 0.0);
        for (std::size_t i = 0; i < shown && i < w.size(); ++i) out[i] = drawable(w[i]);
        return out;
    };
    d.warm_envelope.assign(shown, 0.0);
    d.cold_envelope.assign(shown, 0.0);
    for (std::size_t m = 0; m < r.warm_halfwidth.size() && m < r.cold_halfwidth.size(); ++m) {
        d.warm.push_back(cropped(r.warm_halfwidth[m]));
        d.cold.push_back(cropped(r.cold_halfwidth[m]));
        for (std::size_t i = 0; i < shown; ++i) {
            d.warm_envelope[i] = std::max(d.warm_envelope[i], d.warm.back()[i]);
            d.cold_envelope[i] = std::max(d.cold_envelope[i], d.cold.back()[i]);
        }
    }
    d.warm_largest = largest_month(d.warm);
    d.cold_largest = largest_month(d.cold);
    for (std::size_t i = 0; i < shown; ++i) d.widest = std::max({d.widest, d.warm_envelope[i], d.cold_envelope[i]});
    if (!(d.widest > 0.0)) d.widest = r.Gdx > 0.0 && r.Gdx <= kWidestDrawn ? r.Gdx : 1.0;
    d.x_end = d.why == PlanEnd::whole_grid ? r.x_last : d.xs.back();
    d.x_start = r.x_first;
    return d;
}

// Step 1b: the capture zone from its stagnation point, upstream of the well at Bmax/2pi, to the
// view's end; the view reaches upstream beyond the stagnation point and across the flow over the
// zone's width at the view's end.
void close_capture(PlanData& d, double Bmax) {
    if (!(drawable(Bmax) > 0.0)) return;
    const double x_stagnation = -Bmax / kTwoPi;
    d.x_start = std::min(d.x_start, x_stagnation - std::max(kStagnationShare * -x_stagnation, kStagnationMargin));
    d.capture_edge = capture_edge(Bmax, d.x_end);
    if (!d.capture_edge.empty()) d.widest = std::max(d.widest, d.capture_edge.back().y);
}

// Step 2: the plot frame. One metre is the same length across the flow as along it; a view
// much longer than wide gets more room across the flow rather than a plot too low for its axis
// title and arrows.
Frame plan_frame(const PlanData& d) {
    double length = d.x_end - d.x_start;
    if (!(length > 0.0) || !std::isfinite(length)) length = 1.0;
    double scale = std::min(kPlotWidth / length, kPlanMaxHeight / (2.0 * kPlanMargin) / d.widest);
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    const double reach = std::max(d.widest * kPlanMargin, 0.5 * kPlanMinHeight / scale);
    Frame f;
    f.left = kPlotLeft;
    f.top = kPlotTop;
    f.width = std::min(length * scale, kPlotWidth);
    f.height = std::min(2.0 * reach * scale, 4.0 * kPlanMaxHeight);
    f.x0 = d.x_start;
    f.x1 = d.x_start + length;
    f.y0 = -reach;
    f.y1 = reach;
    return f;
}

std::string plan_caption(const ResultFile& r, const PlanData& d, Language lang) {
    if (d.why == PlanEnd::whole_grid) return "";
    return page_text<T::front_plan_x_shown>(lang, d.x_end, r.x_last) +
           (d.why == PlanEnd::outlines         ? page_text<T::front_plan_end_outlines>(lang)
            : d.why == PlanEnd::capture_growth ? page_text<T::front_plan_end_capture>(lang)
                                               : page_text<T::front_plan_end_bmax>(lang));
}

// A half-width row mirrored about the flow axis as one path: a closed shape per run of positive
// widths, closed at the neighbouring points where the outline ends with width 0. Nothing for a
// row without width.
void draw_outline(std::string& svg, const Frame& f, const std::vector<double>& xs, const std::vector<double>& w,
                  const char* css_class, const std::string& style) {
    std::string d;
    for (const auto& [a0, b0] : positive_runs(w)) {
        const std::size_t a = a0 > 0 ? a0 - 1 : a0;
        const std::size_t b = b0 + 1 < w.size() ? b0 + 1 : b0;
        for (std::size_t i = a; i <= b; ++i)
            append(d, "%s%.2f %.2f", i == a ? (d.empty() ? "M" : " M") : " L", px(f, xs[i]), py(f, w[i]));
        for (std::size_t i = b + 1; i-- > a;) append(d, " L%.2f %.2f", px(f, xs[i]), py(f, -w[i]));
        d += "Z";
    }
    if (!d.empty()) append(svg, "<path class=\"%s\" d=\"%s\" %s/>\n", css_class, d.c_str(), style.c_str());
}

// Step 3: the envelopes as outlines without fill, so that warm and cold never mix where both
// reached the same place in different months; the cold line wider, so that it shows beside
// the warm one where the two coincide.
void draw_envelopes(std::string& svg, const Frame& f, const PlanData& d) {
    std::string style;
    append(style, "fill=\"none\" stroke=\"%s\" stroke-width=\"3.2\" stroke-linejoin=\"round\"", kCold);
    draw_outline(svg, f, d.xs, d.cold_envelope, "envelope-cold", style);
    style.clear();
    append(style, "fill=\"none\" stroke=\"%s\" stroke-width=\"1.8\" stroke-linejoin=\"round\"", kWarm);
    draw_outline(svg, f, d.xs, d.warm_envelope, "envelope-warm", style);
}

// Step 4: the capture zone at peak flow as one line from the view's end on one side round the
// stagnation point to the view's end on the other.
void draw_capture(std::string& svg, const Frame& f, const PlanData& d) {
    if (d.capture_edge.empty()) return;
    std::string points;
    for (std::size_t i = d.capture_edge.size(); i-- > 0;)
        append(points, "%s%.2f,%.2f", points.empty() ? "" : " ", px(f, d.capture_edge[i].x),
               py(f, -d.capture_edge[i].y));
    for (std::size_t i = 1; i < d.capture_edge.size(); ++i)
        append(points, " %.2f,%.2f", px(f, d.capture_edge[i].x), py(f, d.capture_edge[i].y));
    append(svg, "<polyline class=\"capture\" points=\"%s\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>\n",
           points.c_str());
}

// Step 5: every month as a thin line, so that none hides another.
void draw_month_outlines(std::string& svg, const Frame& f, const PlanData& d) {
    const int months = static_cast<int>(d.warm.size());
    for (int m = 1; m <= months; ++m) {
        const std::string colour = month_colour(m, months);
        const auto i = static_cast<std::size_t>(m - 1);
        draw_outline(svg, f, d.xs, d.warm[i], "warm", "fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"0.9\"");
        draw_outline(svg, f, d.xs, d.cold[i], "cold",
                     "fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"0.9\" stroke-dasharray=\"5 3\"");
    }
}

// Step 6: below the plot, clear of every line in it: the flow arrow and a scale bar, starting
// at the plot's left edge; returns where the row ends (px).
double draw_scale_and_flow(std::string& svg, const Frame& f, double y, Language lang) {
    const double metres_per_px = (f.x1 - f.x0) / f.width;
    const double bar_m = nice_step(0.0, 0.2 * f.width * metres_per_px, 1);
    const double bar = bar_m / metres_per_px;
    double x = f.left;
    // The arrow starts after the words, however long the language makes them.
    const std::string words = page_text<T::front_plan_flow>(lang);
    const double start = std::max(112.0, words_width(words) + 8.0);
    append(svg,
           "<g class=\"flow-arrow\"><text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>"
           "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#000\" stroke-width=\"2\"/>"
           "<path d=\"M%.2f %.2fl-9 -5v10z\" fill=\"#000\"/></g>\n",
           x, y, words.c_str(), x + start, y, x + start + 38.0, y, x + start + 46.0, y);
    x += start + 78.0;
    append(svg,
           "<g class=\"scale-bar\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"5\" fill=\"#000\"/>"
           "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s m</text></g>\n",
           x, y - 2.5, bar, x + bar + 6.0, y, tick_label(bar_m, bar_m).c_str());
    return x + bar + 60.0;
}

// The part of the line through p along direction u that lies inside the plot, in metres;
// false when it misses the plot.
bool clip_line(const Frame& f, double px0, double py0, double ux, double uy, double& t0, double& t1) {
    t0 = -1e300;
    t1 = 1e300;
    const double lo[2] = {std::min(f.x0, f.x1), std::min(f.y0, f.y1)};
    const double hi[2] = {std::max(f.x0, f.x1), std::max(f.y0, f.y1)};
    const double p[2] = {px0, py0}, u[2] = {ux, uy};
    for (int a = 0; a < 2; ++a) {
        if (std::fabs(u[a]) < 1e-12) {
            if (p[a] < lo[a] || p[a] > hi[a]) return false;
            continue;
        }
        double ta = (lo[a] - p[a]) / u[a], tb = (hi[a] - p[a]) / u[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t1 > t0;
}

// A label's extent along one edge of the plot, px.
struct Span {
    double from, to;
};
bool free_of(const std::vector<Span>& taken, const Span& s) {
    return std::none_of(taken.begin(), taken.end(), [&s](const Span& t) { return s.from < t.to && t.from < s.to; });
}

// Step 7 (with a map orientation): the grid of the map's eastings and northings, each line
// labelled ("E 2600050", "N 1200100") where it meets the plot's top edge, or else its right
// edge, unless the label would cover another; `top_taken` holds the spans of the top edge that
// other labels use. Returns the note that names the grid's spacing. The view's x runs along
// the flow, whose azimuth is clockwise from grid north; y runs to the left of the flow. So
// E = E0 + x sin a - y cos a, N = N0 + x cos a + y sin a.
std::string draw_map_grid(std::string& svg, const Frame& f, const MapOrientation& map, std::vector<Span> top_taken,
                          Language lang) {
    constexpr double kLabelCharWidth = 5.6;  // px of a digit at the labels' 9 px font, with room
    constexpr double kLabelGap = 6.0;
    const double s = std::sin(map.flow_azimuth * kDegree), c = std::cos(map.flow_azimuth * kDegree);
    auto east = [&](double x, double y) { return map.east + x * s - y * c; };
    auto north = [&](double x, double y) { return map.north + x * c + y * s; };
    double e_lo = 1e300, e_hi = -1e300, n_lo = 1e300, n_hi = -1e300;
    for (const double x : {f.x0, f.x1})
        for (const double y : {f.y0, f.y1}) {
            e_lo = std::min(e_lo, east(x, y));
            e_hi = std::max(e_hi, east(x, y));
            n_lo = std::min(n_lo, north(x, y));
            n_hi = std::max(n_hi, north(x, y));
        }
    const double step = std::max(nice_step(e_lo, e_hi, 4), nice_step(n_lo, n_hi, 4));
    svg += "<g class=\"map-grid\" stroke=\"#9a9a9a\" stroke-width=\"0.6\" font-size=\"9\" fill=\"#555\">\n";
    // A grid line of one easting runs along (c, s) in the view, one of a northing along (s, -c);
    // each crosses the view's centre at the value there plus its offset along the gradient.
    const double cx = 0.5 * (f.x0 + f.x1), cy = 0.5 * (f.y0 + f.y1);
    const double tolerance = 1e-9 * (std::fabs(f.x1 - f.x0) + std::fabs(f.y1 - f.y0));
    struct Family {
        const char* label;
        double lo, hi, at_centre;
        double gx, gy;  // gradient of the coordinate in the view (a unit vector)
    };
    const Family families[] = {{"E", e_lo, e_hi, east(cx, cy), s, -c}, {"N", n_lo, n_hi, north(cx, cy), c, s}};
    std::vector<Span> right_taken;
    std::string labels;
    for (const Family& fam : families) {
        const int lines = std::max(1, static_cast<int>((fam.hi - fam.lo) / step));
        for (const double v : nice_ticks(fam.lo, fam.hi, lines)) {
            const double t = v - fam.at_centre;
            const double x = cx + t * fam.gx, y = cy + t * fam.gy;
            double t0 = 0.0, t1 = 0.0;
            if (!clip_line(f, x, y, -fam.gy, fam.gx, t0, t1)) continue;
            const double ends[2][2] = {{x - t0 * fam.gy, y + t0 * fam.gx}, {x - t1 * fam.gy, y + t1 * fam.gx}};
            append(svg, "<line class=\"grid-%s\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>", fam.label,
                   px(f, ends[0][0]), py(f, ends[0][1]), px(f, ends[1][0]), py(f, ends[1][1]));
            std::string text = std::string(fam.label) + " " + tick_label(v, step);
            const double half = 0.5 * kLabelCharWidth * static_cast<double>(text.size());
            bool placed = false;
            for (const auto& end : ends) {
                if (placed || std::fabs(end[1] - f.y1) > tolerance) continue;
                const Span span{px(f, end[0]) - half - kLabelGap, px(f, end[0]) + half + kLabelGap};
                if (!free_of(top_taken, span)) continue;
                top_taken.push_back(span);
                append(labels, "<text class=\"grid-label\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n",
                       px(f, end[0]), f.top - 4.0, text.c_str());
                placed = true;
            }
            for (const auto& end : ends) {
                if (placed || std::fabs(end[0] - f.x1) > tolerance) continue;
                const Span span{py(f, end[1]) - 6.0 - 0.5 * kLabelGap, py(f, end[1]) + 6.0 + 0.5 * kLabelGap};
                if (!free_of(right_taken, span)) continue;
                right_taken.push_back(span);
                append(labels, "<text class=\"grid-label\" x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n",
                       f.left + f.width + 4.0, py(f, end[1]), text.c_str());
                placed = true;
            }
        }
    }
    svg += "</g>\n<g class=\"map-labels\" font-size=\"9\" fill=\"#555\">\n" + labels + "</g>\n";
    return page_text<T::front_plan_map_grid>(lang, tick_label(step, step), map.flow_azimuth);
}

// The north arrow, centred on (ox, oy): north in the view points along (cos a, sin a), y up.
void draw_north_arrow(std::string& svg, const MapOrientation& map, double ox, double oy) {
    const double s = std::sin(map.flow_azimuth * kDegree), c = std::cos(map.flow_azimuth * kDegree);
    constexpr double len = 14.0;
    const double ux = c, uy = -s;  // in px, y down
    const double tx = ox + len * ux, ty = oy + len * uy;
    const double bx = tx - 8.0 * ux, by = ty - 8.0 * uy;
    append(svg,
           "<g class=\"north-arrow\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#000\" "
           "stroke-width=\"2\"/><path d=\"M%.2f %.2fL%.2f %.2fL%.2f %.2fZ\" fill=\"#000\"/>"
           "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\" dy=\"0.35em\" font-weight=\"bold\">N</text></g>\n",
           ox - len * ux, oy - len * uy, bx, by, tx, ty, bx - 4.0 * uy, by + 4.0 * ux, bx + 4.0 * uy, by - 4.0 * ux,
           ox + 28.0, oy);
}

// Step 8: what the lines mean, a row each, and with the monthly outlines their colours.
void draw_plan_legend(std::string& svg, const Frame& f, double top, const PlanData& d, int months, bool monthly,
                      const char* measure, Language lang) {
    constexpr double kLegendRow = 20.0;
    constexpr int kMonthsPerRow = 10;
    double y = top;
    const double x = f.left;
    auto row = [&](const std::string& swatch, const std::string& text) {
        svg += swatch;
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n", x + 30.0, y, text.c_str());
        y += kLegendRow;
    };
    auto line = [&](const char* colour, double width) {
        std::string s;
        append(s, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"%.1f\"/>", x, y,
               x + 24.0, y, colour, width);
        return s;
    };
    std::string text;
    if (d.capture_edge.empty())
        text = page_text<T::front_plan_capture_none>(lang);
    else
        text = page_text<T::front_plan_capture>(lang, d.capture_edge.front().x < 0.0 ? -d.capture_edge.front().x : 0.0);
    row(line("#000", 2.0), text);
    // The measure the outlines show, in words where it is one of the known ones.
    const std::string_view m(measure);
    const std::string named = m == kAnyLayerMeasure     ? page_text<T::front_measure_any_layer>(lang)
                              : m == kFilterMeanMeasure ? page_text<T::front_measure_filter_mean>(lang)
                                                        : escape_xml(m);
    append(svg, "<text class=\"measure\" x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n", x, y,
           (m == kAnyLayerMeasure ? page_text<T::front_plan_outlines_of_permit>(lang, named)
                                  : page_text<T::front_plan_outlines_of>(lang, named))
               .c_str());
    y += kLegendRow;
    for (const bool warm : {true, false}) {
        const int largest = warm ? d.warm_largest : d.cold_largest;
        text = warm ? page_text<T::front_plan_warm>(lang) : page_text<T::front_plan_cold>(lang);
        if (largest == 0)
            text += page_text<T::front_plan_no_month>(lang);
        else
            text += page_text<T::front_plan_envelope>(lang, ascii_html(texts::month_name(lang, largest, months)));
        row(line(warm ? kWarm : kCold, warm ? 1.8 : 3.2), text);
    }
    if (!monthly) return;
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n", f.left, y,
           page_text<T::front_plan_thin_lines>(lang).c_str());
    for (int m = 1; m <= months; ++m) {
        const int slot = (m - 1) % kMonthsPerRow;
        const double my = y + kLegendRow * (1 + (m - 1) / kMonthsPerRow);
        const double mx = f.left + slot * 80.0;
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"14\" height=\"10\" fill=\"%s\"/>", mx, my - 5.0,
               month_colour(m, months).c_str());
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n", mx + 19.0, my,
               ascii_html(months == 12 ? first_characters(texts::month_name(lang, m, months), 3)
                                       : texts::month_name(lang, m, months))
                   .c_str());
    }
}

}  // namespace

// Marked points (the extraction well, receptors): a dot with its label; the view grows to hold
// them, with a margin of a tenth of their distance from the well.
void widen_for_marks(PlanData& d, const std::vector<PlanMark>& marks) {
    for (const PlanMark& m : marks) {
        if (!std::isfinite(m.x) || !std::isfinite(m.y)) continue;
        const double margin = 0.1 * std::hypot(m.x, m.y) + 2.0;
        d.x_start = std::min(d.x_start, m.x - margin);
        d.x_end = std::max(d.x_end, m.x + margin);
        d.widest = std::max(d.widest, std::fabs(m.y) + margin);
    }
}

void draw_marks(std::string& svg, const Frame& f, const std::vector<PlanMark>& marks) {
    for (const PlanMark& m : marks) {
        if (!std::isfinite(m.x) || !std::isfinite(m.y)) continue;
        append(svg, "<circle class=\"mark\" cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"%s\" stroke=\"#000\"/>", px(f, m.x),
               py(f, m.y), m.alarm ? "#d7191c" : "#fff");
        append(svg, "<text x=\"%.2f\" y=\"%.2f\">%s</text>\n", px(f, m.x) + 6.0, py(f, m.y) - 6.0,
               escape_xml(m.label).c_str());
    }
}

// Property lines as dashed lines with their name at the first point.
void draw_lines(std::string& svg, const Frame& f, const std::vector<PlanLine>& lines) {
    for (const PlanLine& l : lines) {
        std::string points;
        for (const PlanPoint& p : l.points)
            if (std::isfinite(p.x) && std::isfinite(p.y))
                append(points, "%s%.2f,%.2f", points.empty() ? "" : " ", px(f, p.x), py(f, p.y));
        if (points.empty()) continue;
        append(svg,
               "<polyline class=\"property-line\" points=\"%s\" fill=\"none\" stroke=\"#1b7837\" stroke-width=\"2\" "
               "stroke-dasharray=\"7 3\"/>\n",
               points.c_str());
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" fill=\"#1b7837\">%s</text>\n", px(f, l.points.front().x) + 6.0,
               py(f, l.points.front().y) + 14.0, escape_xml(l.label).c_str());
    }
}

std::string plan_figure(const ResultFile& r_in, const MapOrientation* map, const std::vector<PlanMark>* marks,
                        bool monthly_outlines, const PlanExtras* extras) {
    // The outlines in the measure asked for: the same grid points, other half-widths.
    ResultFile measured;
    const bool other_measure = extras != nullptr && extras->outline != nullptr;
    if (other_measure) {
        measured = r_in;
        measured.warm_halfwidth = extras->outline->warm;
        measured.cold_halfwidth = extras->outline->cold;
    }
    const ResultFile& r = other_measure ? measured : r_in;
    const char* measure = other_measure && extras->measure != nullptr ? extras->measure
                          : other_measure                             ? kAnyLayerMeasure
                                                                      : kFilterMeanMeasure;
    PlanData d = plan_data(r);
    // Outlines on grid points can reach equally far in several months; the key figures' month
    // comes from the extents between the points.
    if (extras != nullptr && extras->warm_month > 0) d.warm_largest = extras->warm_month;
    if (extras != nullptr && extras->cold_month > 0) d.cold_largest = extras->cold_month;
    if (marks != nullptr) widen_for_marks(d, *marks);
    if (extras != nullptr) {
        std::vector<PlanMark> corners;
        for (const PlanLine& l : extras->lines)
            for (const PlanPoint& p : l.points) corners.push_back({p.x, p.y, "", false});
        widen_for_marks(d, corners);
    }
    close_capture(d, r.Bmax);
    const Frame f = plan_frame(d);
    const Language lang = extras != nullptr ? extras->lang : Language::en;
    std::string caption = plan_caption(r, d, lang);
    const int months = static_cast<int>(d.warm.size());

    constexpr double kLegendRow = 20.0;
    constexpr double kCaptionRow = 24.0;
    const double marks_y = f.top + f.height + kBelowPlot + 0.5 * kMarksRow - 10.0;
    const double caption_y = f.top + f.height + kBelowPlot + kMarksRow;
    const double map_y = caption_y + (caption.empty() ? 0.0 : kCaptionRow);
    const double legend_top = map_y + (map != nullptr ? kCaptionRow : 0.0);
    const int legend_rows = 4 + (monthly_outlines ? 1 + (months + 9) / 10 : 0);
    const double height = legend_top + kLegendRow * legend_rows;
    std::string svg = svg_open("plan", kFigureWidth, height, page_text<T::front_plan_svg_title>(lang));
    const bool well_shown = d.x_start <= 0.0 && d.x_end >= 0.0;
    if (map != nullptr) {
        std::vector<Span> top_taken;
        if (well_shown) top_taken.push_back({px(f, 0.0) - 16.0, px(f, 0.0) + 16.0});
        const std::string note = draw_map_grid(svg, f, *map, top_taken, lang);
        append(svg, "<text class=\"map-note\" x=\"%.2f\" y=\"%.2f\">%s</text>\n", f.left, map_y, note.c_str());
    }
    append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#bbb\"/>\n", f.left, py(f, 0.0),
           f.left + f.width, py(f, 0.0));
    draw_envelopes(svg, f, d);
    draw_capture(svg, f, d);
    if (monthly_outlines) draw_month_outlines(svg, f, d);
    draw_axes(svg, f, page_text<T::front_plan_x_title>(lang), page_text<T::front_plan_y_title>(lang));
    if (well_shown) {
        append(svg, "<circle class=\"well\" cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"#000\"/>", px(f, 0.0), py(f, 0.0));
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", px(f, 0.0), f.top - 6.0,
               page_text<T::front_plan_well>(lang).c_str());
    }
    if (extras != nullptr) draw_lines(svg, f, extras->lines);
    if (marks != nullptr) draw_marks(svg, f, *marks);
    const double row_end = draw_scale_and_flow(svg, f, marks_y, lang);
    if (map != nullptr) draw_north_arrow(svg, *map, row_end, marks_y);
    if (!caption.empty())
        append(svg, "<text class=\"plan-caption\" x=\"%.2f\" y=\"%.2f\">%s</text>\n", f.left, caption_y,
               caption.c_str());
    draw_plan_legend(svg, f, legend_top, d, months, monthly_outlines, measure, lang);
    svg += svg_close();
    return svg;
}

}  // namespace report
