/*
 * Builds the parts of the result page that concern a sampled study, and a GeoJSON map of the same
 * contours. Both start from exceedance_map, which puts the outlines of the complete cases on one
 * shared x grid; contour_half_width then reduces the cases to one half width per grid point for a
 * given share. Coordinates have the well at (0, 0), x along the flow and y across it, and the
 * outlines are symmetric about the flow axis. sample_sections draws them as SVG, while
 * write_contours_geojson rotates them to map coordinates and has cs2cs turn these into longitude
 * and latitude.
 */
#include "study/sample_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include "core/atomic_write.hpp"
#include "core/text.hpp"
#include "site/site_crs.hpp"
#include "site/site_file.hpp"
#include "study/files.hpp"
#include "study/process.hpp"
#include "study/study_args.hpp"
#include "study/study_page.hpp"
#include "study/svg_frame.hpp"
#include "texts/texts.hpp"

namespace study {

namespace {

using texts::Language;
using texts::T;

// Figure sizes in px.
constexpr double kWidth = 900.0;
constexpr double kLeft = 70.0, kRight = 20.0, kTop = 40.0, kBottom = 50.0;
constexpr double kMapHeight = 380.0;
constexpr double kPlotHeight = 320.0;
// Cells of the exceedance map across the flow.
constexpr int kMapRows = 60;
constexpr double kDegree = 3.1415926535898 / 180.0;

// Indexed in step with kContourLevels, so a level added there needs a style here.
constexpr const char* kLevelStyle[] = {"stroke=\"#08306b\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"",
                                       "stroke=\"#08306b\" stroke-width=\"2\"", "stroke=\"#c00\" stroke-width=\"2\""};

// Opens the element only; the figure functions append the closing tag when they return.
std::string svg_open(double height) {
    std::string svg;
    append(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
           kWidth, height, kWidth, height);
    return svg;
}

// The region |y| <= w(x) as a closed path (empty where w is 0 along the way: one piece per run).
std::string region_path(const Frame& f, const std::vector<double>& x, const std::vector<double>& w) {
    // With x = 0, 10, 20, 30 and w = 0, 2, 3, 0 the path runs (0,0), (10,2), (20,3), (30,0),
    // (20,-3), (10,-2) and closes. x and w must have the same length.
    std::string d;
    std::size_t i = 0;
    while (i < x.size()) {
        if (w[i] <= 0.0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < x.size() && w[j + 1] > 0.0) ++j;
        // The piece closes on the flow axis at its neighbouring points.
        const double xa = i > 0 ? x[i - 1] : x[i], xb = j + 1 < x.size() ? x[j + 1] : x[j];
        append(d, "M%.1f,%.1f", f.px(xa), f.py(0.0));
        for (std::size_t k = i; k <= j; ++k) append(d, " L%.1f,%.1f", f.px(x[k]), f.py(w[k]));
        append(d, " L%.1f,%.1f", f.px(xb), f.py(0.0));
        // The test compares before it decrements, so k runs from j down to i and the unsigned
        // index does not wrap when i is 0.
        for (std::size_t k = j + 1; k-- > i;) append(d, " L%.1f,%.1f", f.px(x[k]), f.py(-w[k]));
        d += " Z ";
        i = j + 1;
    }
    return d;
}

std::string map_figure(const ExceedanceMap& m, Language lang) {
    double widest = 0.0, x_hi = 0.0;
    for (const auto& w : m.half_width)
        for (std::size_t i = 0; i < w.size(); ++i)
            if (w[i] > 0.0) {
                // Both extents come from covered points alone, so a long stretch of grid without
                // any anomaly does not shrink the drawing.
                widest = std::max(widest, w[i]);
                x_hi = std::max(x_hi, m.x[i]);
            }
    // Has to come before m.x.front(), which needs a non-empty grid, and keeps the frame from
    // getting zero height.
    if (m.half_width.empty() || widest <= 0.0)
        return "<p class=\"note\">" + texts::say_html<T::study_exceedance_none>(lang) + "</p>\n";
    const double x_lo = m.x.front();
    // Leaves a tenth of the covered length free downstream; the frame below likewise leaves a
    // tenth of the widest half width on either side.
    const double x_end = x_hi + 0.1 * (x_hi - x_lo);
    const Frame f{kLeft, kTop,  kWidth - kLeft - kRight, kMapHeight - kTop - kBottom,
                  x_lo,  x_end, -1.1 * widest,           1.1 * widest};
    std::string svg = svg_open(kMapHeight);
    append(svg, "<text x=\"%.1f\" y=\"22\" font-size=\"14\">%s</text>\n", kLeft,
           texts::say_html<T::study_exceedance_title>(lang).c_str());
    // Cells: one per grid interval along the flow (between the midpoints), kMapRows across it.
    const double dy = 2.2 * widest / kMapRows;
    for (std::size_t i = 0; i < m.x.size() && m.x[i] <= x_end; ++i) {
        // On a grid of 0, 10, 30 the cells span 0 to 5, 5 to 20 and 20 to 30: the outer cells end
        // at their own grid point, the others meet halfway.
        const double xa = i > 0 ? 0.5 * (m.x[i - 1] + m.x[i]) : m.x[i];
        const double xb = i + 1 < m.x.size() ? std::min(x_end, 0.5 * (m.x[i] + m.x[i + 1])) : m.x[i];
        for (int r = 0; r < kMapRows; ++r) {
            const double y = -1.1 * widest + (r + 0.5) * dy;
            // Sampled at the middle of the cell. The share sets the opacity, so half of the cases
            // give 0.425 and all of them 0.85.
            const double share = covering_share(m, i, y);
            if (share <= 0.0) continue;
            append(
                svg,
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.2f\" height=\"%.2f\" fill=\"#2171b5\" fill-opacity=\"%.3f\"/>\n",
                f.px(xa), f.py(y + 0.5 * dy), std::max(0.5, f.px(xb) - f.px(xa)),
                f.py(y - 0.5 * dy) - f.py(y + 0.5 * dy), 0.85 * share);
        }
    }
    std::vector<double> shown_x;
    for (const double x : m.x)
        if (x <= x_end) shown_x.push_back(x);
    for (std::size_t l = 0; l < std::size(kContourLevels); ++l) {
        std::vector<double> w = contour_half_width(m, kContourLevels[l]);
        // The contour covers the whole grid while the drawing stops at x_end. As the grid ascends,
        // the points shown are its first ones, and cutting the tail keeps both vectors aligned for
        // region_path.
        w.resize(shown_x.size());
        const std::string d = region_path(f, shown_x, w);
        // A level that too few cases reach anywhere leaves no path.
        if (d.empty()) continue;
        append(svg, "<path class=\"contour\" d=\"%s\" fill=\"none\" %s><title>%s</title></path>\n", d.c_str(),
               kLevelStyle[l], texts::say_html<T::study_contour_title>(lang, 100.0 * kContourLevels[l]).c_str());
    }
    append(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#036\"><title>%s</title></circle>\n", f.px(0.0),
           f.py(0.0), texts::say_html<T::study_well_title>(lang).c_str());
    axes(svg, f, texts::say_html<T::study_axis_along>(lang), texts::say_html<T::study_axis_across>(lang));
    return svg + "</svg>\n";
}

// Empirical distribution functions of some figures, as steps.
std::string cdf_figure(const std::vector<const FigureValues*>& figures, Language lang) {
    // Starting from an inverted infinite range, hi stays below lo when no figure has a value,
    // which is what the test after the loop looks for.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const FigureValues* fv : figures)
        for (const double v : fv->values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (!(hi >= lo)) return "<p class=\"note\">" + texts::say_html<T::study_cdf_none>(lang) + "</p>\n";
    // Equal values would leave an axis of zero width, so the padding then comes from their size:
    // if all are 50, it is 5 on each side, and it is never less than 1.
    const double pad = hi > lo ? 0.05 * (hi - lo) : std::max(1.0, 0.1 * std::fabs(hi));
    const Frame f{kLeft, kTop, kWidth - kLeft - kRight, kPlotHeight - kTop - kBottom, lo - pad, hi + pad, 0.0, 1.0};
    std::string svg = svg_open(kPlotHeight);
    append(svg, "<text x=\"%.1f\" y=\"22\" font-size=\"14\">%s</text>\n", kLeft,
           texts::say_html<T::study_cdf_title>(lang).c_str());
    const char* colours[] = {"#c00", "#2171b5", "#41ab5d"};
    for (std::size_t k = 0; k < figures.size(); ++k) {
        std::vector<double> v = figures[k]->values;
        // k still advances past an empty figure, so the others keep their colour and label
        // position.
        if (v.empty()) continue;
        std::sort(v.begin(), v.end());
        const double n = static_cast<double>(v.size());
        std::string d;
        append(d, "M%.1f,%.1f", f.px(f.x0), f.py(0.0));
        // Each value adds a flat run to its position and a rise of 1 / n: the second of four goes
        // from 0.25 to 0.5. Equal values stack into one taller rise.
        for (std::size_t i = 0; i < v.size(); ++i)
            append(d, " L%.1f,%.1f L%.1f,%.1f", f.px(v[i]), f.py(static_cast<double>(i) / n), f.px(v[i]),
                   f.py(static_cast<double>(i + 1) / n));
        append(d, " L%.1f,%.1f", f.px(f.x1), f.py(1.0));
        append(svg, "<path class=\"cdf\" d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.8\"/>\n", d.c_str(),
               colours[k % 3]);
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" fill=\"%s\">%s</text>\n", f.left + 10,
               f.top + 16 + 16 * static_cast<double>(k), colours[k % 3], escape_xml(figures[k]->name).c_str());
    }
    axes(svg, f, texts::say_html<T::study_axis_extent>(lang), texts::say_html<T::study_axis_share>(lang));
    return svg + "</svg>\n";
}

// P5, P50 and P95 of a figure over the first n cases, for growing n.
std::string convergence_figure(const FigureValues& fv, Language lang) {
    // Counts the cases that gave a value, not all cases of the study; cases without one are
    // already left out of fv.values.
    const std::size_t n = fv.values.size();
    if (n < 2)
        return "<p class=\"note\">" + texts::say_html<T::study_convergence_none>(lang, escape_xml(fv.name)) + "</p>\n";
    const double levels[] = {0.05, 0.50, 0.95};
    const char* names[] = {"P5", "P50", "P95"};
    const char* colours[] = {"#2171b5", "#c00", "#2171b5"};
    std::vector<std::vector<double>> lines(3);
    std::vector<double> counts;
    // Limits the curve to fewer than 200 points, since every point copies and sorts its prefix
    // again.
    const std::size_t step = std::max<std::size_t>(1, n / 100);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    // The last step is shortened to land on n: with n = 1000 the step is 10 and m runs 2, 12, ...,
    // 992, 1000. The curves therefore end at the quantiles of all values.
    for (std::size_t m = 2; m <= n; m = (m + step <= n || m == n) ? m + step : n) {
        std::vector<double> first(fv.values.begin(), fv.values.begin() + static_cast<std::ptrdiff_t>(m));
        std::sort(first.begin(), first.end());
        counts.push_back(static_cast<double>(m));
        for (int k = 0; k < 3; ++k) {
            // The prefix has at least two values, so the optional is never empty here.
            const double q = *quantile_of_sorted(first, levels[k]);
            lines[k].push_back(q);
            lo = std::min(lo, q);
            hi = std::max(hi, q);
        }
        if (m == n) break;
    }
    const double pad = hi > lo ? 0.05 * (hi - lo) : std::max(1.0, 0.1 * std::fabs(hi));
    const Frame f{kLeft,    kTop,    kWidth - kLeft - kRight, kPlotHeight - kTop - kBottom, 0.0, static_cast<double>(n),
                  lo - pad, hi + pad};
    std::string svg = svg_open(kPlotHeight);
    append(svg, "<text x=\"%.1f\" y=\"22\" font-size=\"14\">%s</text>\n", kLeft,
           texts::say_html<T::study_convergence_title>(lang, escape_xml(fv.name)).c_str());
    for (int k = 0; k < 3; ++k) {
        std::string d;
        for (std::size_t i = 0; i < counts.size(); ++i)
            append(d, "%s%.1f,%.1f", i ? " L" : "M", f.px(counts[i]), f.py(lines[k][i]));
        append(svg, "<path class=\"convergence\" d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>\n",
               d.c_str(), colours[k]);
        // The name sits just above and left of the curve's last point, in the curve's colour.
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"%s\">%s</text>\n", f.px(counts.back()) - 30,
               f.py(lines[k].back()) - 4, colours[k], names[k]);
    }
    axes(svg, f, texts::say_html<T::study_axis_cases>(lang), escape_xml(fv.name) + " (m)");
    return svg + "</svg>\n";
}

std::string quantile_table(const std::vector<QuantileRow>& quantiles, Language lang) {
    std::string html = "<table class=\"quantiles\">\n<thead><tr>";
    for (const std::string& h :
         {texts::say_html<T::study_col_figure>(lang), texts::say_html<T::study_col_quantile>(lang),
          texts::say_html<T::study_col_value_m>(lang), texts::say_html<T::study_col_interval_m>(lang),
          texts::say_html<T::study_cases>(lang), texts::say_html<T::study_col_without>(lang)})
        html += "<th>" + h + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const QuantileRow& q : quantiles) {
        // A missing number becomes an empty cell. The interval is tested through q.low alone,
        // because sample_quantiles sets low and high together or not at all.
        const auto num = [](const std::optional<double>& v) {
            std::string s;
            if (v) append(s, "%.2f", *v);
            return s;
        };
        html += "<tr><td class=\"text\">" + escape_xml(q.figure) + "</td><td class=\"text\">" + q.label + "</td><td>" +
                num(q.value) + "</td><td>" +
                (q.low ? texts::say_html<T::study_interval_to>(lang, num(q.low), num(q.high)) : "") + "</td><td>" +
                std::to_string(q.cases) + "</td><td>" + std::to_string(q.without) + "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

// The three values of the site file that place the well on the map.
struct Site {
    // The azimuth is in degrees clockwise from north and points down the flow; east and north are
    // in the coordinate system named by crs.
    double east = 0.0, north = 0.0, azimuth = 0.0;
    std::string crs;
};

// Reads the site file with the reader varn-report uses (a malformed line or a repeated key is
// refused naming the file and the line) and checks that its coordinate system suits a map
// drawn in metres around the well, as varn-report's map does.
bool read_site(const std::string& path, Site& out, std::string& warning, std::string& why) {
    site::SiteOptions file;
    if (!site::read_site_file(path, file, why)) return false;
    // The map needs all three: the well as origin, the coordinate system for cs2cs and the azimuth
    // for the rotation.
    if (!file.east || !file.crs || !file.flow_azimuth) {
        why = path + " needs well = E, N, crs = EPSG:NNNN and flow_azimuth = DEG";
        return false;
    }
    out = {*file.east, *file.north, *file.flow_azimuth, *file.crs};
    return site::check_site_crs(out.crs, out.east, out.north, warning, why);
}

}  // namespace

// Failed cases and cases with an empty outline are left out entirely, so shares are taken over
// half_width.size() and not over rows.size().
ExceedanceMap exceedance_map(const std::vector<CaseRow>& rows) {
    ExceedanceMap m;
    std::vector<const Outline*> outlines;
    for (const CaseRow& r : rows)
        if (r.outcome.state == CaseState::complete && !r.outcome.outline.x.empty()) {
            outlines.push_back(&r.outcome.outline);
            // The grid is the union of the x values of all outlines, so no case loses its own
            // points when it is brought onto it.
            m.x.insert(m.x.end(), r.outcome.outline.x.begin(), r.outcome.outline.x.end());
        }
    std::sort(m.x.begin(), m.x.end());
    // unique drops neighbouring equals only and so relies on the sort before it.
    m.x.erase(std::unique(m.x.begin(), m.x.end()), m.x.end());
    // One row per case, each as long as m.x; covering_share and contour_half_width index the rows
    // with grid positions and depend on that.
    for (const Outline* o : outlines) m.half_width.push_back(envelope({o}, m.x));
    return m;
}

// i must be a valid index into m.x. With half widths 8, 5, 3 and 0, y = -4 is covered by two of
// four cases and gives 0.5.
double covering_share(const ExceedanceMap& m, std::size_t i, double y) {
    if (m.half_width.empty()) return 0.0;
    std::size_t n = 0;
    // The test for w > 0 matters on the axis, where |y| = 0 would otherwise count a case that has
    // no anomaly at this x.
    for (const auto& w : m.half_width) n += w[i] > 0.0 && std::fabs(y) <= w[i];
    return static_cast<double>(n) / static_cast<double>(m.half_width.size());
}

// Finds the half width that at least a share p of the cases reach, separately at each grid point.
// p must not exceed 1, or k would pass the number of cases.
std::vector<double> contour_half_width(const ExceedanceMap& m, double p) {
    std::vector<double> out(m.x.size(), 0.0);
    const std::size_t n = m.half_width.size();
    if (n == 0) return out;
    // The smallest count k with k / n >= p (a hair of tolerance for p n that is whole).
    const auto k = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(p * static_cast<double>(n) - 1e-9)));
    std::vector<double> at(n);
    for (std::size_t i = 0; i < m.x.size(); ++i) {
        for (std::size_t c = 0; c < n; ++c) at[c] = m.half_width[c][i];
        // Sorts in descending order just far enough to put the k-th largest at k - 1. Half widths
        // 8, 5, 3, 0 with p = 0.5 give k = 2 and the result 5, which two of the four cases reach.
        std::nth_element(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(k - 1), at.end(), std::greater<double>());
        out[i] = std::max(0.0, at[k - 1]);
    }
    return out;
}

// Expects figures and quantiles made from the same rows; nothing here checks that they belong
// together.
std::string sample_sections(const std::vector<CaseRow>& rows, const std::vector<FigureValues>& figures,
                            const std::vector<QuantileRow>& quantiles, Language lang) {
    const ExceedanceMap m = exceedance_map(rows);
    std::string html = "<h2>" + texts::say_html<T::study_exceedance_heading>(lang) + "</h2>\n";
    html += map_figure(m, lang);
    html += "<p class=\"note\">" + texts::say_html<T::study_exceedance_note>(lang, m.half_width.size()) + "</p>\n";
    std::vector<const FigureValues*> extents;
    // Points into the caller's vector, like the entries of extents, and stays null when there is
    // no Lmax, in which case the convergence section is left out.
    const FigureValues* lmax = nullptr;
    for (const FigureValues& f : figures)
        if (f.name == "Lmax" || f.name == "Lmax_mean") {
            extents.push_back(&f);
            if (f.name == "Lmax") lmax = &f;
        }
    html += "<h2>" + texts::say_html<T::study_cdf_heading>(lang) + "</h2>\n" + cdf_figure(extents, lang);
    html += "<p class=\"note\">" + texts::say_html<T::study_cdf_note>(lang) + "</p>\n";
    if (lmax) {
        html +=
            "<h2>" + texts::say_html<T::study_convergence_heading>(lang) + "</h2>\n" + convergence_figure(*lmax, lang);
        html += "<p class=\"note\">" + texts::say_html<T::study_convergence_note>(lang) + "</p>\n";
    }
    html += "<h2>" + texts::say_html<T::study_quantiles_heading>(lang) + "</h2>\n<div class=\"wide\">\n" +
            quantile_table(quantiles, lang) + "</div>\n";
    html += "<p class=\"note\">" + texts::say_html<T::study_quantiles_note>(lang) + "</p>\n";
    return html;
}

// Returns false with the reason in `why` at the first step that fails. The output file is written
// last, after all points have been transformed and checked, so these failures come before out_path
// is written.
bool write_contours_geojson(const std::string& site_path, const std::vector<CaseRow>& rows, const std::string& out_path,
                            std::string& warning, std::string& why) {
    Site site;
    if (!read_site(site_path, site, warning, why)) return false;
    const std::string cs2cs = find_on_path("cs2cs");
    if (cs2cs.empty()) {
        why = "cs2cs (Debian package proj-bin) is not on PATH";
        return false;
    }
    const ExceedanceMap m = exceedance_map(rows);
    // Rings in the view (x along the flow, y to its left): the right side downstream, back along
    // the left side, closed on the axis at the neighbouring points; counter-clockwise on the map.
    std::vector<std::vector<std::vector<std::pair<double, double>>>> levels;  // [level][piece][point]
    for (const double p : kContourLevels) {
        const std::vector<double> w = contour_half_width(m, p);
        std::vector<std::vector<std::pair<double, double>>> pieces;
        for (std::size_t i = 0; i < w.size();) {
            if (w[i] <= 0.0) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < w.size() && w[j + 1] > 0.0) ++j;
            std::vector<std::pair<double, double>> ring;
            // For x = 0, 10, 20, 30 and w = 0, 2, 3, 0 the ring is (0,0), (10,-2), (20,-3),
            // (30,0), (20,3), (10,2), (0,0).
            ring.push_back({i > 0 ? m.x[i - 1] : m.x[i], 0.0});
            for (std::size_t k = i; k <= j; ++k) ring.push_back({m.x[k], -w[k]});
            ring.push_back({j + 1 < w.size() ? m.x[j + 1] : m.x[j], 0.0});
            for (std::size_t k = j + 1; k-- > i;) ring.push_back({m.x[k], w[k]});
            // GeoJSON requires a ring to end with a copy of its first point.
            ring.push_back(ring.front());
            pieces.push_back(std::move(ring));
            i = j + 1;
        }
        levels.push_back(std::move(pieces));
    }
    // Every point on the map, through one run of cs2cs.
    std::string points;
    // Rotates the view onto the map. With azimuth 90, s is 1 and c is 0, so x adds to the east and
    // y to the north, which is left of a flow heading east.
    const double s = std::sin(site.azimuth * kDegree), c = std::cos(site.azimuth * kDegree);
    std::size_t count = 0;
    for (const auto& pieces : levels)
        for (const auto& ring : pieces)
            for (const auto& [x, y] : ring) {
                append(points, "%.4f %.4f\n", site.east + x * s - y * c, site.north + x * c + y * s);
                // The number of points sent, against which the number of lines coming back is
                // checked.
                ++count;
            }
    if (count == 0) {
        why = "no case has a 1 K anomaly";
        return false;
    }
    // The points go to cs2cs in a file under an unpredictable name beside the map, never put in
    // place: no file of the user's is replaced, no planted link followed, and the file goes when
    // the transform is done (or, if the study is killed, with the next command in the folder).
    atomic_write::PendingFile input;
    std::string error;
    if (!input.begin(out_path, error) || !input.write(points, error) || !input.finish(error)) {
        why = error;
        return false;
    }
    std::string out;
    // CRS84 puts longitude before latitude, the order GeoJSON uses, so the columns need no swap.
    // Nine decimals of a degree are about 0.1 mm on the ground.
    const bool ran = capture_output(cs2cs, {"-f", "%.9f", site.crs, "OGC:CRS84", input.temporary_name()}, out);
    // Comes before the checks of the result, so the temporary file is given up on the failing
    // paths too.
    input.abandon();
    std::istringstream in(out);
    std::vector<std::pair<std::string, std::string>> lonlat;
    // cs2cs prints a height as third column; it is read to keep the columns in step and then
    // dropped.
    std::string lon, lat, h;
    while (in >> lon >> lat >> h) lonlat.push_back({lon, lat});
    // Points are matched to the rings by position alone, so a single missing line would shift all
    // points after it.
    if (!ran || lonlat.size() != count) {
        why = "cs2cs could not transform the points from " + site.crs + " to WGS84";
        return false;
    }
    // cs2cs prints a star for a coordinate it cannot transform, so a full count does not yet mean
    // that every point has numbers.
    for (const auto& [a, b] : lonlat)
        if (!number_of(a) || !number_of(b)) {
            why = "cs2cs could not transform every point from " + site.crs + " to WGS84";
            return false;
        }
    std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
    // Runs on across pieces and levels and is not reset: the loops below must visit the points in
    // the same order as those that wrote them.
    std::size_t at = 0;
    bool first_feature = true;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        if (levels[l].empty()) continue;
        // The comma depends on whether a feature was written before and not on l, because the
        // first levels may be empty and skipped.
        json += first_feature ? "\n" : ",\n";
        first_feature = false;
        append(json,
               "{\"type\":\"Feature\",\"properties\":{\"kind\":\"exceedance_contour\",\"threshold_K\":1,"
               "\"exceedance_share\":%.2f},\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":[",
               kContourLevels[l]);
        for (std::size_t p = 0; p < levels[l].size(); ++p) {
            // Each piece is a polygon of its own with one outer ring and no holes, hence the two
            // brackets.
            json += p ? ",[[" : "[[";
            // The coordinates go in as the text cs2cs printed, without a second rounding.
            for (std::size_t k = 0; k < levels[l][p].size(); ++k, ++at)
                json += (k ? ",[" : "[") + lonlat[at].first + "," + lonlat[at].second + "]";
            json += "]]";
        }
        json += "]}}";
    }
    json += "\n]}\n";
    if (!write_text(out_path, json, error)) {
        why = error;
        return false;
    }
    return true;
}

}  // namespace study
