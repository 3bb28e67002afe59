// The plan view as a permit figure: the envelope of the anomaly over the months as filled
// areas, each month's outline as a thin line, the capture zone, a scale bar and the flow arrow;
// with a map orientation also a north arrow and the grid of the map's coordinates.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "report/figure_layout.hpp"
#include "report/figures.hpp"
#include "report/svg_plot.hpp"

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

constexpr const char* kWarm = "#d73027";
constexpr const char* kCold = "#4575b4";

// Why the plan view ends where it does.
enum class PlanEnd { whole_grid, outlines, capture_growth, bmax_lengths };

// What the plan view shows: the grid points up to its end and the rows cropped to them, with
// widths that are not numbers, negative or beyond any drawable size taken as 0.
struct PlanData {
    PlanEnd why = PlanEnd::whole_grid;
    std::vector<double> xs;
    std::vector<double> capture;
    std::vector<std::vector<double>> warm, cold;  // [month][i]
    std::vector<double> warm_envelope, cold_envelope;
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
    d.capture = cropped(r.capture_halfwidth);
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
    for (std::size_t i = 0; i < shown; ++i)
        d.widest = std::max({d.widest, d.capture[i], d.warm_envelope[i], d.cold_envelope[i]});
    if (!(d.widest > 0.0)) d.widest = r.Gdx > 0.0 && r.Gdx <= kWidestDrawn ? r.Gdx : 1.0;
    d.x_end = d.why == PlanEnd::whole_grid ? r.x_last : d.xs.back();
    d.x_start = r.x_first;
    return d;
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

std::string plan_caption(const ResultFile& r, const PlanData& d) {
    std::string caption;
    if (d.why == PlanEnd::whole_grid) return caption;
    append(caption, "x shown up to %.1f m of the grid's %.1f m: ", d.x_end, r.x_last);
    caption += d.why == PlanEnd::outlines ? "no month's warm or cold outline reaches further downstream"
               : d.why == PlanEnd::capture_growth
                   ? "no month reaches 1 K; shown is the stretch over which the capture zone widens"
                   : "no month reaches 1 K and the capture zone has no width; shown are the first 10 Bmax";
    return caption;
}

// A half-width row mirrored about the flow axis: one closed shape per run of positive widths,
// closed at the neighbouring points where the outline ends with width 0.
void draw_outline(std::string& svg, const Frame& f, const std::vector<double>& xs, const std::vector<double>& w,
                  const char* css_class, const std::string& style) {
    for (const auto& [a0, b0] : positive_runs(w)) {
        const std::size_t a = a0 > 0 ? a0 - 1 : a0;
        const std::size_t b = b0 + 1 < w.size() ? b0 + 1 : b0;
        std::string d;
        for (std::size_t i = a; i <= b; ++i) append(d, "%s%.2f %.2f", i == a ? "M" : " L", px(f, xs[i]), py(f, w[i]));
        for (std::size_t i = b + 1; i-- > a;) append(d, " L%.2f %.2f", px(f, xs[i]), py(f, -w[i]));
        append(svg, "<path class=\"%s\" d=\"%sZ\" %s/>\n", css_class, d.c_str(), style.c_str());
    }
}

// Step 3: the envelopes as filled areas under everything else.
void draw_envelopes(std::string& svg, const Frame& f, const PlanData& d) {
    std::string style;
    append(style, "fill=\"%s\" fill-opacity=\"0.22\" stroke=\"%s\" stroke-width=\"2\"", kCold, kCold);
    draw_outline(svg, f, d.xs, d.cold_envelope, "envelope-cold", style);
    style.clear();
    append(style, "fill=\"%s\" fill-opacity=\"0.22\" stroke=\"%s\" stroke-width=\"2\"", kWarm, kWarm);
    draw_outline(svg, f, d.xs, d.warm_envelope, "envelope-warm", style);
}

// Step 4: the capture zone at peak flow, both sides.
void draw_capture(std::string& svg, const Frame& f, const PlanData& d) {
    for (const double side : {1.0, -1.0})
        for (const auto& [a, b] : positive_runs(d.capture)) {
            std::string points;
            for (std::size_t i = a; i <= b; ++i)
                append(points, "%s%.2f,%.2f", i == a ? "" : " ", px(f, d.xs[i]), py(f, side * d.capture[i]));
            append(svg,
                   "<polyline class=\"capture\" points=\"%s\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>\n",
                   points.c_str());
        }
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

// Step 6: the marks a map needs: scale bar (bottom right), flow arrow (top right).
void draw_scale_and_flow(std::string& svg, const Frame& f) {
    const double metres_per_px = (f.x1 - f.x0) / f.width;
    const double bar_m = nice_step(0.0, 0.2 * f.width * metres_per_px, 1);
    const double bar = bar_m / metres_per_px;
    const double right = f.left + f.width - 10.0;
    const double bottom = f.top + f.height - 10.0;
    append(svg,
           "<g class=\"scale-bar\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"5\" fill=\"#000\"/>"
           "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\" stroke=\"#fff\" stroke-width=\"3\" "
           "paint-order=\"stroke\">%s m</text></g>\n",
           right - bar, bottom - 5.0, bar, right - bar / 2.0, bottom - 9.0, tick_label(bar_m, bar_m).c_str());
    const double y = f.top + 16.0;
    append(svg,
           "<g class=\"flow-arrow\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#000\" "
           "stroke-width=\"2\"/><path d=\"M%.2f %.2fl-9 -5v10z\" fill=\"#000\"/>"
           "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\" stroke=\"#fff\" stroke-width=\"3\" "
           "paint-order=\"stroke\">groundwater flow</text></g>\n",
           right - 46.0, y, right - 8.0, y, right, y, right - 52.0, y + 4.0);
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

// Step 7 (with a map orientation): the grid of the map's eastings and northings, and a north
// arrow (top left); returns the note that names the grid's spacing. The view's x runs along the
// flow, whose azimuth is clockwise from grid north; y runs to the left of the flow. So E = E0 + x sin a - y cos a, N = N0 + x cos a + y sin a.
std::string draw_map_marks(std::string& svg, const Frame& f, const MapOrientation& map) {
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
    svg += "<g class=\"map-grid\" stroke=\"#9a9a9a\" stroke-width=\"0.6\" font-size=\"9\" fill=\"#777\">\n";
    // A grid line of one easting runs along (c, s) in the view, one of a northing along (s, -c);
    // each crosses the view's centre at the value there plus its offset along the gradient.
    const double cx = 0.5 * (f.x0 + f.x1), cy = 0.5 * (f.y0 + f.y1);
    struct Family {
        const char* label;
        double lo, hi, at_centre;
        double gx, gy;  // gradient of the coordinate in the view (a unit vector)
    };
    const Family families[] = {{"E", e_lo, e_hi, east(cx, cy), s, -c}, {"N", n_lo, n_hi, north(cx, cy), c, s}};
    for (const Family& fam : families) {
        const int lines = std::max(1, static_cast<int>((fam.hi - fam.lo) / step));
        for (const double v : nice_ticks(fam.lo, fam.hi, lines)) {
            const double t = v - fam.at_centre;
            const double x = cx + t * fam.gx, y = cy + t * fam.gy;
            double t0 = 0.0, t1 = 0.0;
            if (!clip_line(f, x, y, -fam.gy, fam.gx, t0, t1)) continue;
            const double ax = px(f, x - t0 * fam.gy), ay = py(f, y + t0 * fam.gx);
            const double bx = px(f, x - t1 * fam.gy), by = py(f, y + t1 * fam.gx);
            append(svg, "<line class=\"grid-%s\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>", fam.label, ax, ay,
                   bx, by);
        }
    }
    svg += "</g>\n";
    // North in the view points along (cos a, sin a), y up: a shaft with a head at the tip.
    const double ox = f.left + 22.0, oy = f.top + 34.0, len = 16.0;
    const double ux = c, uy = -s;  // in px, y down
    const double tx = ox + len * ux, ty = oy + len * uy;
    const double bx = tx - 8.0 * ux, by = ty - 8.0 * uy;
    append(svg,
           "<g class=\"north-arrow\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#000\" "
           "stroke-width=\"2\"/><path d=\"M%.2f %.2fL%.2f %.2fL%.2f %.2fZ\" fill=\"#000\"/>"
           "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\" dy=\"0.35em\" font-weight=\"bold\">N</text></g>\n",
           ox - len * ux, oy - len * uy, bx, by, tx, ty, bx - 4.0 * uy, by + 4.0 * ux, bx + 4.0 * uy, by - 4.0 * ux,
           ox + (len + 9.0) * ux, oy + (len + 9.0) * uy);
    std::string note;
    append(note, "map grid every %s m (eastings and northings); flow azimuth %.1f&#176; from grid north",
           tick_label(step, step).c_str(), map.flow_azimuth);
    return note;
}

// Step 8: what the line styles and colours mean.
void draw_plan_legend(std::string& svg, const Frame& f, double top, int months) {
    constexpr double kLegendRow = 20.0;
    constexpr int kMonthsPerRow = 10;
    double x = f.left;
    const double y = top;
    append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#000\" stroke-width=\"2\"/>", x, y,
           x + 24.0, y);
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">capture zone at peak flow</text>\n", x + 30.0, y);
    x += 215.0;
    append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"24\" height=\"10\" fill=\"%s\" fill-opacity=\"0.35\" "
                "stroke=\"%s\"/>", x, y - 5.0, kWarm, kWarm);
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">warm: 1 K or more, any month</text>\n", x + 30.0, y);
    x += 235.0;
    append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"24\" height=\"10\" fill=\"%s\" fill-opacity=\"0.35\" "
                "stroke=\"%s\"/>", x, y - 5.0, kCold, kCold);
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">cold: 1 K or more below, any month</text>\n", x + 30.0, y);
    const double row2 = top + kLegendRow;
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">thin lines: each month (warm solid, cold dashed)</text>\n",
           f.left, row2);
    for (int m = 1; m <= months; ++m) {
        const int slot = (m - 1) % kMonthsPerRow;
        const double my = row2 + kLegendRow * (1 + (m - 1) / kMonthsPerRow);
        const double mx = f.left + slot * 80.0;
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"14\" height=\"10\" fill=\"%s\"/>", mx, my - 5.0,
               month_colour(m, months).c_str());
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">month %d</text>\n", mx + 19.0, my, m);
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
        append(svg, "<circle class=\"mark\" cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"%s\" stroke=\"#000\"/>",
               px(f, m.x), py(f, m.y), m.alarm ? "#d7191c" : "#fff");
        append(svg, "<text x=\"%.2f\" y=\"%.2f\">%s</text>\n", px(f, m.x) + 6.0, py(f, m.y) - 6.0,
               escape_xml(m.label).c_str());
    }
}

std::string plan_figure(const ResultFile& r, const MapOrientation* map, const std::vector<PlanMark>* marks) {
    PlanData d = plan_data(r);
    if (marks != nullptr) widen_for_marks(d, *marks);
    const Frame f = plan_frame(d);
    std::string caption = plan_caption(r, d);
    const int months = static_cast<int>(d.warm.size());

    constexpr double kLegendRow = 20.0;
    constexpr double kCaptionRow = 24.0;
    const double caption_y = f.top + f.height + kBelowPlot;
    const double map_y = caption_y + (caption.empty() ? 0.0 : kCaptionRow);
    const double legend_top = map_y + (map != nullptr ? kCaptionRow : 0.0);
    const double height = legend_top + kLegendRow * (3 + (months + 9) / 10);
    std::string svg = svg_open("plan", kFigureWidth, height,
                               "Plan view: extent of the anomaly over the year and the capture zone (equal scales)");
    if (map != nullptr) {
        const std::string note = draw_map_marks(svg, f, *map);
        append(svg, "<text class=\"map-note\" x=\"%.2f\" y=\"%.2f\">%s</text>\n", f.left, map_y, note.c_str());
    }
    append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#bbb\"/>\n", f.left, py(f, 0.0),
           f.left + f.width, py(f, 0.0));
    draw_envelopes(svg, f, d);
    draw_capture(svg, f, d);
    draw_month_outlines(svg, f, d);
    draw_axes(svg, f, kXTitle, "y across the flow (m)");
    if (r.x_first <= 0.0 && d.x_end >= 0.0) {
        append(svg, "<circle class=\"well\" cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"#000\"/>", px(f, 0.0), py(f, 0.0));
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">well</text>\n", px(f, 0.0), f.top - 6.0);
    }
    if (marks != nullptr) draw_marks(svg, f, *marks);
    draw_scale_and_flow(svg, f);
    if (!caption.empty())
        append(svg, "<text class=\"plan-caption\" x=\"%.2f\" y=\"%.2f\">%s</text>\n", f.left, caption_y,
               caption.c_str());
    draw_plan_legend(svg, f, legend_top, months);
    svg += svg_close();
    return svg;
}

}  // namespace report
