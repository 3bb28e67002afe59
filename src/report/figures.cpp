#include "report/figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "report/svg_plot.hpp"

namespace report {

namespace {

// Figure layout, px.
constexpr double kFigureWidth = 960.0;
constexpr double kPlotLeft = 75.0;
constexpr double kPlotTop = 55.0;
constexpr double kPlotWidth = 700.0;
constexpr double kSectionHeight = 220.0;
constexpr double kMeansHeight = 300.0;
constexpr double kPlanMaxHeight = 420.0;
constexpr double kBelowPlot = 60.0;  // tick labels and axis title
// Slices of the colour bar of the legend.
constexpr int kLegendSlices = 64;
// Fill of grid points beyond the modelled section.
constexpr const char* kNoDataFill = "#d9d9d9";
// Share by which the plan view reaches beyond the widest outline.
constexpr double kPlanMargin = 1.08;
// The plan view ends this share of its length, and at least this many grid spacings, after the
// last point that it has to show.
constexpr double kPlanTailShare = 0.2;
constexpr double kPlanTailSpacings = 3.0;
// With no anomaly to show, the plan view runs until the capture half-width has reached this
// share of its largest value: further downstream the capture zone is a band of constant width.
constexpr double kCaptureGrown = 0.95;
// With no capture zone either, the plan view shows this many capture widths Bmax.
constexpr double kPlanBmaxLengths = 10.0;
// Least height of the plan view, px, so that the rotated axis title fits beside it.
constexpr double kPlanMinHeight = 160.0;

constexpr const char* kXTitle = "x along the flow from the well (m)";

// Left edge of grid cell i: halfway to the previous point, or the grid's first point.
double cell_left(const std::vector<double>& xs, std::size_t i, double first) {
    return i == 0 ? first : 0.5 * (xs[i - 1] + xs[i]);
}
double cell_right(const std::vector<double>& xs, std::size_t i, double last) {
    return i + 1 >= xs.size() ? last : 0.5 * (xs[i] + xs[i + 1]);
}

// A plot of the given size whose x axis spans the output grid.
Frame grid_frame(const ResultFile& r, double width, double height) {
    Frame f;
    f.left = kPlotLeft;
    f.top = kPlotTop;
    f.width = width;
    f.height = height;
    f.x0 = r.x_first;
    f.x1 = r.x_last;
    return f;
}

std::string colour_of(double v, const ColourRange& range) {
    const double span = range.hi - range.lo;
    return heat_colour(span > 1e-12 ? (v - range.lo) / span : 0.5);
}

// Vertical colour bar at (x, top), hi at the top, with the exact ends and round values between.
void draw_colour_legend(std::string& svg, double x, double top, double height, const ColourRange& range,
                        bool no_data) {
    constexpr double bar = 16.0;
    svg += "<g class=\"legend\">\n";
    append(svg, "<text x=\"%.2f\" y=\"%.2f\">&#176;C</text>\n", x, top - 8.0);
    const double slice = height / kLegendSlices;
    for (int s = 0; s < kLegendSlices; ++s) {
        const double t = 1.0 - (s + 0.5) / kLegendSlices;
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>", x, top + s * slice,
               bar, slice + 0.5, heat_colour(t).c_str());
    }
    append(svg, "\n<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#444\"/>\n", x,
           top, bar, height);
    append(svg, "<text class=\"legend-max\" x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%.2f</text>\n", x + bar + 5.0, top,
           range.hi);
    append(svg, "<text class=\"legend-min\" x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%.2f</text>\n", x + bar + 5.0,
           top + height, range.lo);
    const double span = range.hi - range.lo;
    if (span > 1e-12) {
        const double step = nice_step(range.lo, range.hi, 5);
        for (const double v : nice_ticks(range.lo, range.hi, 5)) {
            const double y = top + (range.hi - v) / span * height;
            if (y - top < 14.0 || top + height - y < 14.0) continue;  // keep clear of the end labels
            append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#444\"/>", x + bar, y,
                   x + bar + 3.0, y);
            append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n", x + bar + 5.0, y,
                   tick_label(v, step).c_str());
        }
    }
    if (no_data) {
        const double y = top + height + 28.0;
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"10\" fill=\"%s\" stroke=\"#444\"/>", x, y,
               bar, kNoDataFill);
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.8em\">no model column</text>\n", x + bar + 5.0, y);
    }
    svg += "</g>\n";
}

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

// The outline of a half-width row mirrored about the flow axis: one closed shape per run of
// positive widths, closed at the neighbouring points where the ellipse ends with width 0.
void draw_outline(std::string& svg, const Frame& f, const std::vector<double>& xs, const std::vector<double>& w,
                  const std::string& colour, const char* css_class, const char* dash) {
    for (const auto& [a0, b0] : positive_runs(w)) {
        const std::size_t a = a0 > 0 ? a0 - 1 : a0;
        const std::size_t b = b0 + 1 < w.size() ? b0 + 1 : b0;
        std::string d;
        for (std::size_t i = a; i <= b; ++i)
            append(d, "%s%.2f %.2f", i == a ? "M" : " L", px(f, xs[i]), py(f, std::max(w[i], 0.0)));
        for (std::size_t i = b + 1; i-- > a;) append(d, " L%.2f %.2f", px(f, xs[i]), py(f, -std::max(w[i], 0.0)));
        append(svg,
               "<path class=\"%s\" d=\"%sZ\" fill=\"%s\" fill-opacity=\"0.12\" stroke=\"%s\" stroke-width=\"1.5\"%s/>\n",
               css_class, d.c_str(), colour.c_str(), colour.c_str(), dash);
    }
}

// Why the plan view ends where it does.
enum class PlanEnd { whole_grid, outlines, capture_growth, bmax_lengths };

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
            for (std::size_t i = 0; i < n; ++i)
                if (w[i] > 0.0) {
                    last = std::max(last, i);
                    any = true;
                }
    double target = 0.0;
    if (any) {
        why = PlanEnd::outlines;
    } else {
        double widest = 0.0;
        for (const double c : r.capture_halfwidth) widest = std::max(widest, c);
        if (widest > 0.0) {
            why = PlanEnd::capture_growth;
            while (last + 1 < n && r.capture_halfwidth[last] < kCaptureGrown * widest) ++last;
        } else if (r.Bmax > 0.0) {
            why = PlanEnd::bmax_lengths;
            target = r.x_first + kPlanBmaxLengths * r.Bmax;
        } else {
            why = PlanEnd::whole_grid;
            return n;
        }
    }
    if (why != PlanEnd::bmax_lengths)
        target = xs[last] + std::max(kPlanTailShare * (xs[last] - r.x_first), kPlanTailSpacings * r.Gdx);
    // The view ends on the first grid point at or beyond the target, never beyond the grid.
    std::size_t end = 1;
    while (end + 1 < n && xs[end] < target - 1e-9 * r.Gdx) ++end;
    if (end + 1 >= n) why = PlanEnd::whole_grid;
    return end + 1;
}

}  // namespace

int modelled_points(const std::vector<std::vector<double>>& rows) {
    int n = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    while (n > 0 && std::all_of(rows.begin(), rows.end(), [n](const std::vector<double>& row) {
               return row[static_cast<std::size_t>(n - 1)] == 0.0;
           }))
        --n;
    return n;
}

int modelled_points(const std::vector<double>& row) { return modelled_points(std::vector<std::vector<double>>{row}); }

std::vector<double> grid_x(const ResultFile& r) {
    std::vector<double> xs;
    double x = r.x_first;
    for (int i = 0; i < r.x_count; ++i) {
        xs.push_back(x);
        x = x + r.Gdx;
    }
    return xs;
}

std::vector<double> grid_z(const ResultFile& r) {
    std::vector<double> zs;
    double z = 0.0;
    for (int k = 0; k <= r.nz; ++k) {
        zs.push_back(z);
        z = z + r.Gdz;
    }
    return zs;
}

ColourRange section_colour_range(const ResultFile& r) {
    bool any = false;
    ColourRange range;
    for (const auto& rows : r.section) {
        const int n = modelled_points(rows);
        for (const auto& row : rows)
            for (int i = 0; i < n; ++i) {
                const double v = row[static_cast<std::size_t>(i)];
                range.lo = any ? std::min(range.lo, v) : v;
                range.hi = any ? std::max(range.hi, v) : v;
                any = true;
            }
    }
    return range;
}

std::string section_figure(const ResultFile& r, int month, const ColourRange& range) {
    const auto& rows = r.section[static_cast<std::size_t>(month - 1)];
    const std::vector<double> xs = grid_x(r);
    const std::vector<double> zs = grid_z(r);
    Frame f = grid_frame(r, kPlotWidth, kSectionHeight);
    f.y0 = 0.0;
    f.y1 = zs.back();
    f.down = true;

    std::string title;
    append(title, "Month %d: temperature section along the flow path", month);
    std::string svg = svg_open("section", kFigureWidth, f.top + f.height + kBelowPlot, title);
    const int n = modelled_points(rows);
    svg += "<g class=\"cells\" shape-rendering=\"crispEdges\">\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Each layer row is drawn from halfway to the row above to halfway to the row below.
        const double za = k == 0 ? 0.0 : 0.5 * (zs[k - 1] + zs[k]);
        const double zb = k + 1 == zs.size() ? zs.back() : 0.5 * (zs[k] + zs[k + 1]);
        std::vector<std::string> colours;
        for (int i = 0; i < n; ++i) colours.push_back(colour_of(rows[k][static_cast<std::size_t>(i)], range));
        // Neighbouring cells of one colour become one rectangle.
        for (std::size_t i = 0; i < colours.size();) {
            std::size_t j = i;
            while (j + 1 < colours.size() && colours[j + 1] == colours[i]) ++j;
            const double x = px(f, cell_left(xs, i, r.x_first));
            append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>", x, py(f, za),
                   px(f, cell_right(xs, j, r.x_last)) - x, py(f, zb) - py(f, za), colours[i].c_str());
            i = j + 1;
        }
        svg += "\n";
    }
    if (n < r.x_count) {
        const double x = px(f, cell_left(xs, static_cast<std::size_t>(n), r.x_first));
        append(svg, "<rect class=\"no-data\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>\n", x,
               f.top, f.left + f.width - x, f.height, kNoDataFill);
    }
    svg += "</g>\n";
    draw_axes(svg, f, kXTitle, "depth below ground (m)");
    draw_well(svg, f);
    draw_colour_legend(svg, f.left + f.width + 30.0, f.top, f.height, range, n < r.x_count);
    svg += svg_close();
    return svg;
}

std::string means_figure(const ResultFile& r) {
    const std::vector<double> xs = grid_x(r);
    const int months = static_cast<int>(r.monthly_mean.size());
    bool any = false;
    double lo = 0.0, hi = 1.0;
    for (const auto& row : r.monthly_mean) {
        const int n = modelled_points(row);
        for (int i = 0; i < n; ++i) {
            const double v = row[static_cast<std::size_t>(i)];
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    }
    Frame f = grid_frame(r, kPlotWidth, kMeansHeight);
    // The temperature axis runs between round values around the data.
    const double step = nice_step(lo, hi, 6);
    f.y0 = std::floor(lo / step) * step;
    f.y1 = std::ceil(hi / step) * step;
    if (f.y1 - f.y0 < 1e-9) {
        f.y0 = lo - 0.5;
        f.y1 = hi + 0.5;
    }
    constexpr double kLegendRow = 18.0;
    const double height = std::max(f.top + f.height + kBelowPlot, f.top + kLegendRow * (months + 1));
    std::string svg =
        svg_open("means", kFigureWidth, height, "Monthly mean temperature of the aquifer along the flow path");
    draw_axes(svg, f, kXTitle, "aquifer mean temperature (&#176;C)");
    draw_well(svg, f);
    for (int m = 1; m <= months; ++m) {
        const auto& row = r.monthly_mean[static_cast<std::size_t>(m - 1)];
        const std::string colour = month_colour(m, months);
        std::string points;
        const int n = modelled_points(row);
        for (int i = 0; i < n; ++i)
            append(points, "%s%.2f,%.2f", i == 0 ? "" : " ", px(f, xs[static_cast<std::size_t>(i)]),
                   py(f, row[static_cast<std::size_t>(i)]));
        append(svg, "<polyline class=\"month-line\" points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.8\"/>\n",
               points.c_str(), colour.c_str());
        const double y = f.top + kLegendRow * (m - 1) + 6.0;
        const double x = f.left + f.width + 30.0;
        append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"2.5\"/>", x, y,
               x + 22.0, y, colour.c_str());
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">month %d</text>\n", x + 28.0, y, m);
    }
    svg += svg_close();
    return svg;
}

std::string plan_figure(const ResultFile& r) {
    PlanEnd why = PlanEnd::whole_grid;
    std::vector<double> xs = grid_x(r);
    const std::size_t shown = plan_points(r, xs, why);
    xs.resize(shown);
    auto cropped = [shown](const std::vector<double>& w) {
        return std::vector<double>(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(shown));
    };
    const std::vector<double> capture = cropped(r.capture_halfwidth);
    const int months = static_cast<int>(r.warm_halfwidth.size());
    double widest = 0.0;
    for (const double w : capture) widest = std::max(widest, w);
    for (int m = 0; m < months; ++m)
        for (std::size_t i = 0; i < shown; ++i)
            widest = std::max({widest, r.warm_halfwidth[static_cast<std::size_t>(m)][i],
                               r.cold_halfwidth[static_cast<std::size_t>(m)][i]});
    if (!(widest > 0.0)) widest = r.Gdx > 0.0 ? r.Gdx : 1.0;
    const double x_end = why == PlanEnd::whole_grid ? r.x_last : xs.back();

    // One metre is the same length across the flow as along it. A view much longer than wide
    // gets more room across the flow rather than a plot too low for its axis title.
    const double scale = std::min(kPlotWidth / (x_end - r.x_first), kPlanMaxHeight / (2.0 * widest * kPlanMargin));
    const double reach = std::max(widest * kPlanMargin, 0.5 * kPlanMinHeight / scale);
    Frame f = grid_frame(r, (x_end - r.x_first) * scale, 2.0 * reach * scale);
    f.x1 = x_end;
    f.y0 = -reach;
    f.y1 = reach;

    std::string caption;
    if (why != PlanEnd::whole_grid) {
        append(caption, "x shown up to %.1f m of the grid's %.1f m: ", x_end, r.x_last);
        caption += why == PlanEnd::outlines ? "no month's warm or cold outline reaches further downstream"
                   : why == PlanEnd::capture_growth
                       ? "no month reaches 1 K; shown is the stretch over which the capture zone widens"
                       : "no month reaches 1 K and the capture zone has no width; shown are the first 10 Bmax";
    }

    constexpr double kLegendRow = 20.0;
    constexpr int kMonthsPerRow = 10;
    constexpr double kCaptionRow = 24.0;
    const double caption_y = f.top + f.height + kBelowPlot;
    const double legend_top = caption_y + (caption.empty() ? 0.0 : kCaptionRow);
    const int month_rows = (months + kMonthsPerRow - 1) / kMonthsPerRow;
    const double height = legend_top + kLegendRow * (2 + month_rows);
    std::string svg = svg_open("plan", kFigureWidth, height,
                               "Plan view: half-widths of the anomaly and of the capture zone (equal scales)");
    append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#bbb\"/>\n", f.left, py(f, 0.0),
           f.left + f.width, py(f, 0.0));
    for (const double side : {1.0, -1.0})
        for (const auto& [a, b] : positive_runs(capture)) {
            std::string points;
            for (std::size_t i = a; i <= b; ++i)
                append(points, "%s%.2f,%.2f", i == a ? "" : " ", px(f, xs[i]), py(f, side * capture[i]));
            append(svg,
                   "<polyline class=\"capture\" points=\"%s\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>\n",
                   points.c_str());
        }
    for (int m = 1; m <= months; ++m) {
        const std::string colour = month_colour(m, months);
        draw_outline(svg, f, xs, cropped(r.warm_halfwidth[static_cast<std::size_t>(m - 1)]), colour, "warm", "");
        draw_outline(svg, f, xs, cropped(r.cold_halfwidth[static_cast<std::size_t>(m - 1)]), colour, "cold",
                     " stroke-dasharray=\"6 3\"");
    }
    draw_axes(svg, f, kXTitle, "y across the flow (m)");
    if (r.x_first <= 0.0 && x_end >= 0.0) {
        append(svg, "<circle class=\"well\" cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"#000\"/>", px(f, 0.0), py(f, 0.0));
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">well</text>\n", px(f, 0.0), f.top - 6.0);
    }
    if (!caption.empty())
        append(svg, "<text class=\"plan-caption\" x=\"%.2f\" y=\"%.2f\">%s</text>\n", f.left, caption_y,
               caption.c_str());

    // Legend: line styles, then the month colours.
    double x = f.left;
    double y = legend_top;
    append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#000\" stroke-width=\"2\"/>", x, y,
           x + 24.0, y);
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">capture half-width at peak flow</text>\n", x + 30.0, y);
    x += 250.0;
    append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#444\" stroke-width=\"1.5\"/>", x, y,
           x + 24.0, y);
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">warm: 1 K or more above undisturbed</text>\n", x + 30.0, y);
    x += 280.0;
    append(svg,
           "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#444\" stroke-width=\"1.5\" "
           "stroke-dasharray=\"6 3\"/>",
           x, y, x + 24.0, y);
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">cold: 1 K or more below</text>\n", x + 30.0, y);
    for (int m = 1; m <= months; ++m) {
        const int slot = (m - 1) % kMonthsPerRow;
        const double my = legend_top + kLegendRow * (1 + (m - 1) / kMonthsPerRow);
        const double mx = f.left + slot * 80.0;
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"14\" height=\"10\" fill=\"%s\"/>", mx, my - 5.0,
               month_colour(m, months).c_str());
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">month %d</text>\n", mx + 19.0, my, m);
    }
    svg += svg_close();
    return svg;
}

}  // namespace report
