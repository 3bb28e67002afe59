/*
 * Builds two kinds of SVG figure from a run's results: a depth section of one month as a heat map
 * with its colour bar, and a line plot of the monthly means. Both first cut the trailing columns
 * of zeros with modelled_points, so that those neither stretch the scales nor get drawn as
 * temperatures. The section takes its row depths from grid_z and its colours from a range computed
 * beforehand with section_colour_range; passing the same range for every month keeps the months
 * comparable. Each figure is one string appended in paint order, later elements covering earlier
 * ones, and nothing is kept between calls.
 */
#include "report/figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "report/figure_layout.hpp"
#include "report/first_page.hpp"
#include "report/svg_plot.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

using namespace layout;

constexpr double kMeansHeight = 300.0;
// A plot of the given size whose x axis spans the output grid.
Frame grid_frame(const ResultFile& r, double width, double height) {
    // Only the position, the size and the x range are set here; the caller still has to set y0 and
    // y1, and the depth direction for a section.
    Frame f;
    f.left = kPlotLeft;
    f.top = kPlotTop;
    f.width = width;
    f.height = height;
    f.x0 = r.x_first;
    f.x1 = r.x_last;
    return f;
}

// Linear position of v in the range: 9 in 8 to 12 gives 0.25. A range without width would divide
// by zero, so it takes the middle colour instead.
std::string colour_of(double v, const ColourRange& range) {
    const double span = range.hi - range.lo;
    return heat_colour(span > 1e-12 ? (v - range.lo) / span : 0.5);
}

// Vertical colour bar at (x, top), hi at the top, with the exact ends and round values between.
void draw_colour_legend(std::string& svg, double x, double top, double height, const ColourRange& range, bool no_data,
                        texts::Language lang) {
    constexpr double bar = 16.0;
    svg += "<g class=\"legend\">\n";
    append(svg, "<text x=\"%.2f\" y=\"%.2f\">&#176;C</text>\n", x, top - 8.0);
    const double slice = height / kLegendSlices;
    for (int s = 0; s < kLegendSlices; ++s) {
        // The colour is taken at the slice's centre and counted down from the top, so the first of
        // the 64 slices has t = 0.992 and the last 0.008.
        const double t = 1.0 - (s + 0.5) / kLegendSlices;
        // The extra 0.5 px runs under the next slice, which is painted over it, so that no gap
        // shows between slices.
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>", x, top + s * slice, bar,
               slice + 0.5, heat_colour(t).c_str());
    }
    append(svg, "\n<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#444\"/>\n", x,
           top, bar, height);
    append(svg, "<text class=\"legend-max\" x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%.2f</text>\n", x + bar + 5.0, top,
           range.hi);
    append(svg, "<text class=\"legend-min\" x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%.2f</text>\n", x + bar + 5.0,
           top + height, range.lo);
    const double span = range.hi - range.lo;
    // Without a span the position of a tick would be a division by zero; the two end labels then
    // stand alone.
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
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"10\" fill=\"%s\" stroke=\"#444\"/>", x, y, bar,
               kNoDataFill);
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.8em\">%s</text>\n", x + bar + 5.0, y,
               texts::say_html<texts::T::report_no_model>(lang).c_str());
    }
    svg += "</g>\n";
}

}  // namespace

// A column is dropped only when it is exactly 0 in every row, and the search stops at the first
// column from the right that is not: rows {8, 0, 0} and {9, 7, 0} give 2. A NaN is not equal to 0,
// so its column counts as modelled. The width comes from the first row, so no other row may be
// shorter.
int modelled_points(const std::vector<std::vector<double>>& rows) {
    int n = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    while (n > 0 && std::all_of(rows.begin(), rows.end(), [n](const std::vector<double>& row) {
               return row[static_cast<std::size_t>(n - 1)] == 0.0;
           }))
        --n;
    return n;
}

int modelled_points(const std::vector<double>& row) { return modelled_points(std::vector<std::vector<double>>{row}); }

namespace {

// Gives nz + 1 depths, both ends included: nz = 4 and Gdz = 0.5 give 0, 0.5, 1, 1.5, 2.
std::vector<double> even_z(const ResultFile& r) {
    std::vector<double> zs;
    double z = 0.0;
    for (int k = 0; k <= r.nz; ++k) {
        zs.push_back(z);
        z = z + r.Gdz;
    }
    return zs;
}

// The result file prints depths with one decimal.
constexpr double kPrintedDepthRounding = 0.05 + 1e-9;

// A layer at 1.25 printed as 1.3 is off by 0.05 and still counts as even; one printed as 1.4 does
// not. A list of another length than nz + 1 counts as even, so grid_z returns printed depths only
// when there is one for each layer row.
bool printed_depths_uneven(const ResultFile& r) {
    const std::vector<double> even = even_z(r);
    if (r.z.size() != even.size()) return false;
    for (std::size_t k = 0; k < even.size(); ++k)
        if (std::fabs(r.z[k] - even[k]) > kPrintedDepthRounding) return true;
    return false;
}

}  // namespace

// A non-empty conduction entry decides alone, even against the printed depths; they are consulted
// only without a fields file or when its entry is empty.
bool zones_at_input_depths(const ResultFile& r, const FieldsFile* fields) {
    if (fields != nullptr && !fields->conduction.empty()) return fields->conduction == "consistent";
    return printed_depths_uneven(r);
}

std::vector<double> grid_z(const ResultFile& r) { return printed_depths_uneven(r) ? r.z : even_z(r); }

// The first finite value replaces the initial zeros; otherwise temperatures of 8 to 12 would give
// a scale starting at 0. Each month is cut at its own modelled width. With no finite value the
// range stays 0 to 0, which colour_of maps to the middle colour.
ColourRange section_colour_range(const ResultFile& r) {
    bool any = false;
    ColourRange range;
    for (const auto& rows : r.section) {
        const int n = modelled_points(rows);
        for (const auto& row : rows)
            for (int i = 0; i < n; ++i) {
                const double v = row[static_cast<std::size_t>(i)];
                if (!std::isfinite(v)) continue;
                range.lo = any ? std::min(range.lo, v) : v;
                range.hi = any ? std::max(range.hi, v) : v;
                any = true;
            }
    }
    return range;
}

std::string section_figure(const ResultFile& r, int month, const ColourRange& range, const LogFigures* log,
                           texts::Language lang) {
    // The month counts from 1 and is not checked here, so it must lie within r.section.
    const auto& rows = r.section[static_cast<std::size_t>(month - 1)];
    const std::vector<double> xs = grid_x(r);
    const std::vector<double> zs = grid_z(r);
    Frame f = grid_frame(r, kSectionPlotWidth, kSectionHeight);
    f.left = kSectionLeft;
    f.top = kPlotTop;
    f.y0 = 0.0;
    f.y1 = zs.back();
    f.down = true;

    const std::string title = texts::say_html<texts::T::report_section_title>(
        lang, ascii_html(texts::month_name(lang, month, static_cast<int>(r.section.size()))));
    std::string svg = svg_open("section", kSectionWidth, f.top + f.height + kBelowPlot + 4.0, title);
    const int n = modelled_points(rows);
    svg += "<g class=\"cells\" shape-rendering=\"crispEdges\">\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Each layer row is drawn from halfway to the row above to halfway to the row below.
        const double za = k == 0 ? 0.0 : 0.5 * (zs[k - 1] + zs[k]);
        // The last row ends at its own depth, so the first and last rows are half as thick as the
        // others on even layers: depths 0, 1, 2 give bands 0 to 0.5, 0.5 to 1.5 and 1.5 to 2.
        const double zb = k + 1 == zs.size() ? zs.back() : 0.5 * (zs[k] + zs[k + 1]);
        std::vector<std::string> colours;
        for (int i = 0; i < n; ++i) colours.push_back(colour_of(rows[k][static_cast<std::size_t>(i)], range));
        append_cell_row(svg, f, xs, colours, za, zb, r.x_first, r.x_last);
        svg += "\n";
    }
    // The grey area starts at the left edge of the first column not modelled, where the coloured
    // cells end; with n = 0 it covers the whole plot.
    if (n < r.x_count) {
        const double x = px(f, cell_left(xs, static_cast<std::size_t>(n), r.x_first));
        append(svg, "<rect class=\"no-data\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>\n", x,
               f.top, f.left + f.width - x, f.height, kNoDataFill);
    }
    svg += "</g>\n";
    draw_axes(svg, f, texts::say_html<texts::T::report_axis_x_along>(lang),
              texts::say_html<texts::T::report_axis_depth>(lang));
    draw_well(svg, f, lang);
    if (log != nullptr) draw_filter(svg, f, zs, *log, lang);
    draw_colour_legend(svg, f.left + f.width + 22.0, f.top, f.height, range, n < r.x_count, lang);
    svg += svg_close();
    return svg;
}

std::string means_figure(const ResultFile& r, double x_end, texts::Language lang) {
    const std::vector<double> xs = grid_x(r);
    const int months = static_cast<int>(r.monthly_mean.size());
    // Every comparison with NaN is false, so the default x_end leaves the full grid, as does an
    // end at or outside the grid's limits.
    const bool cut = x_end > r.x_first && x_end < r.x_last;
    // Points shown: those of the modelled section up to the end of the view.
    auto shown = [&](const std::vector<double>& row) {
        // Points past x_end are dropped, not clipped, so a line stops at the last grid point at or
        // before the end of the view.
        int n = modelled_points(row);
        while (cut && n > 0 && xs[static_cast<std::size_t>(n - 1)] > x_end) --n;
        return n;
    };
    bool any = false;
    // These bounds remain only when no finite value is found, and give the empty plot a usable
    // axis.
    double lo = 0.0, hi = 1.0;
    for (const auto& row : r.monthly_mean) {
        const int n = shown(row);
        for (int i = 0; i < n; ++i) {
            const double v = row[static_cast<std::size_t>(i)];
            if (!std::isfinite(v)) continue;
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    }
    Frame f = grid_frame(r, kPlotWidth, kMeansHeight);
    if (cut) f.x1 = x_end;
    // The temperature axis runs between round values around the data.
    const double step = nice_step(lo, hi, 6);
    // Rounds outwards to whole steps: with a step of 0.5, data from 8.3 to 11.1 get an axis from 8
    // to 11.5.
    f.y0 = std::floor(lo / step) * step;
    f.y1 = std::ceil(hi / step) * step;
    // Equal values lying on a whole step leave an axis without height; 10 throughout then gives
    // 9.5 to 10.5. The negated comparison also catches a NaN.
    if (!(f.y1 - f.y0 >= 1e-9) || !std::isfinite(f.y1 - f.y0)) {
        f.y0 = lo - 0.5;
        f.y1 = hi + 0.5;
    }
    constexpr double kLegendRow = 18.0;
    // The legend beside the plot has a row per month and may need more height than the plot: up to
    // 19 months the plot's 415 px suffice, while 20 months need 433.
    const double height = std::max(f.top + f.height + kBelowPlot, f.top + kLegendRow * (months + 1));
    std::string svg = svg_open("means", kFigureWidth, height, texts::say_html<texts::T::report_means_title>(lang));
    draw_axes(svg, f, texts::say_html<texts::T::report_axis_x_from_well>(lang),
              texts::say_html<texts::T::report_axis_mean_temperature>(lang));
    draw_well(svg, f, lang);
    for (int m = 1; m <= months; ++m) {
        const auto& row = r.monthly_mean[static_cast<std::size_t>(m - 1)];
        const std::string colour = month_colour(m, months);
        std::string points;
        const int n = shown(row);
        for (int i = 0; i < n; ++i)
            append(points, "%s%.2f,%.2f", i == 0 ? "" : " ", px(f, xs[static_cast<std::size_t>(i)]),
                   py(f, row[static_cast<std::size_t>(i)]));
        append(svg, "<polyline class=\"month-line\" points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.8\"/>\n",
               points.c_str(), colour.c_str());
        const double y = f.top + kLegendRow * (m - 1) + 6.0;
        const double x = f.left + f.width + 30.0;
        append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"2.5\"/>", x, y,
               x + 22.0, y, colour.c_str());
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n", x + 28.0, y,
               ascii_html(texts::month_name(lang, m, months)).c_str());
    }
    svg += svg_close();
    return svg;
}

}  // namespace report
