// The sections of the fields file: the change against the undisturbed ground on a diverging
// colour scale centred on 0 K, the isotherms of the thresholds and the filter section.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "report/figure_layout.hpp"
#include "report/figures.hpp"
#include "report/first_page.hpp"
#include "report/side_extents.hpp"
#include "report/svg_plot.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

using namespace layout;

// Cells of row k up to the last point at or before x_end.
std::size_t shown_points(const std::vector<double>& xs, double x_end) {
    std::size_t n = xs.size();
    while (n > 1 && xs[n - 1] > x_end) --n;
    return n;
}

std::string kelvin(double v) {
    std::string s;
    append(s, "%s%g K", v < 0.0 ? "&#8722;" : v > 0.0 ? "+" : "", std::fabs(v));
    return s;
}

// Vertical colour bar from -limit (bottom) to +limit (top), with a tick at 0 K, at each
// threshold on both sides (the isotherms drawn in the section) and at the rounded ends; a tick
// too close to one already labelled keeps its mark but not its label.
void draw_change_legend(std::string& svg, double x, double top, double height, double limit,
                        const std::vector<double>& thresholds, bool no_data, texts::Language lang) {
    constexpr double bar = 14.0, kLabelGap = 10.0;
    svg += "<g class=\"legend\">\n";
    append(svg, "<text x=\"%.2f\" y=\"%.2f\">K</text>\n", x, top - 8.0);
    const double slice = height / kLegendSlices;
    for (int s = 0; s < kLegendSlices; ++s)
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>", x, top + s * slice, bar,
               slice + 0.5, change_colour(1.0 - (s + 0.5) / kLegendSlices).c_str());
    append(svg, "\n<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"#444\"/>\n", x,
           top, bar, height);
    // The ends and 0 first, so that they keep their labels.
    std::vector<double> marks{limit, -limit, 0.0};
    for (const double t : thresholds)
        if (t > 0.0 && t < limit) {
            marks.push_back(t);
            marks.push_back(-t);
        }
    std::vector<double> labelled;
    for (const double v : marks) {
        const double y = top + (limit - v) / (2.0 * limit) * height;
        append(svg,
               "<line class=\"legend-tick\" data-value=\"%g\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
               "stroke=\"#444\"/>",
               v, x + bar, y, x + bar + 4.0, y);
        if (std::any_of(labelled.begin(), labelled.end(), [&](double o) { return std::fabs(o - y) < kLabelGap; }))
            continue;
        labelled.push_back(y);
        append(svg, "<text class=\"legend-label\" x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n", x + bar + 6.0, y,
               v == 0.0 ? "0" : kelvin(v).c_str());
    }
    if (no_data) {
        const double y = top + height + 22.0;
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"10\" fill=\"%s\" stroke=\"#444\"/>", x, y, bar,
               kNoDataFill);
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.8em\">%s</text>\n", x + bar + 4.0, y,
               texts::say_html<texts::T::report_no_model>(lang).c_str());
    }
    svg += "</g>\n";
}

}  // namespace

// The filter section: the model's layer rows nzA + 1 .. nzA + nzH, each from halfway to the row
// above to halfway to the row below (or the model's depths that `log` gives), marked by dashed
// lines across the section and a bar at the well; beside the bar a hollow one at the depths the
// input gives, which whole layers only approximate.
void draw_filter(std::string& svg, const Frame& f, const std::vector<double>& zs, const LogFigures& log,
                 texts::Language lang) {
    const auto first = static_cast<std::size_t>(std::max(log.nzA + 1, 0));
    const auto last = static_cast<std::size_t>(std::max(log.nzA + log.nzH, 0));
    if (log.nzH < 1 || last >= zs.size()) return;
    const bool given = std::isfinite(log.filter_model_top) && std::isfinite(log.filter_model_bottom);
    const double top = given ? log.filter_model_top : 0.5 * (zs[first - 1] + zs[first]);
    const double bottom = given                  ? log.filter_model_bottom
                          : last + 1 < zs.size() ? 0.5 * (zs[last] + zs[last + 1])
                                                 : zs.back();
    const bool input = std::isfinite(log.filter_input_top) && std::isfinite(log.filter_input_bottom);
    append(svg, "<g class=\"filter\" data-top=\"%.6g\" data-bottom=\"%.6g\">", top, bottom);
    for (const double z : {top, bottom})
        append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#333\" stroke-dasharray=\"2 3\"/>",
               f.left, py(f, z), f.left + f.width, py(f, z));
    if (0.0 >= f.x0 && 0.0 <= f.x1) {
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"5\" height=\"%.2f\" fill=\"#333\"/>", px(f, 0.0) - 6.0,
               py(f, top), py(f, bottom) - py(f, top));
        if (input)
            append(svg,
                   "<rect class=\"filter-input\" data-top=\"%.6g\" data-bottom=\"%.6g\" x=\"%.2f\" y=\"%.2f\" "
                   "width=\"5\" height=\"%.2f\" fill=\"#fff\" stroke=\"#333\"/>",
                   log.filter_input_top, log.filter_input_bottom, px(f, 0.0) + 1.0, py(f, log.filter_input_top),
                   py(f, log.filter_input_bottom) - py(f, log.filter_input_top));
    }
    svg += "</g>\n";
    const double y = f.top + f.height + 44.0;
    std::string text = texts::say_html<texts::T::report_filter_key_model>(lang, top, bottom);
    if (input)
        text += texts::say_html<texts::T::report_filter_key_input>(lang, log.filter_input_top, log.filter_input_bottom);
    append(svg,
           "<g class=\"filter-key\"><rect x=\"%.2f\" y=\"%.2f\" width=\"5\" height=\"11\" fill=\"#333\"/>"
           "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.8em\">%s</text></g>\n",
           10.0, y, 20.0, y, text.c_str());
}

namespace {

// A label's box in px.
struct Box {
    double left, top, right, bottom;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// Places a label beside the point (x, y): right of it, or left where it would leave the plot;
// moved up or down by a line where it would cover a label already placed, left out where no
// place is free. Returns false when left out.
bool place_label(std::vector<Box>& placed, const Frame& f, double x, double y, const std::string& text,
                 std::string& out) {
    constexpr double kCharWidth = 6.0, kLine = 12.0;
    double chars = 0.0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') i = text.find(';', i);
        chars += 1.0;
    }
    const double w = chars * kCharWidth + 3.0;
    const bool left = x + w > f.left + f.width;
    for (const double shift : {0.0, kLine, -kLine, 2.0 * kLine, -2.0 * kLine}) {
        const double yy = y + shift;
        const Box b{left ? x - w : x, yy - kLine / 2.0, left ? x : x + w, yy + kLine / 2.0};
        if (b.top < f.top || b.bottom > f.top + f.height) continue;
        if (std::any_of(placed.begin(), placed.end(), [&b](const Box& o) { return b.overlaps(o); })) continue;
        placed.push_back(b);
        append(out,
               "<text class=\"isotherm-label\" x=\"%.2f\" y=\"%.2f\" dx=\"%d\" dy=\"0.35em\" font-size=\"10\" "
               "text-anchor=\"%s\" stroke=\"#fff\" stroke-width=\"3\" paint-order=\"stroke\">%s</text>\n",
               x, yy, left ? -3 : 3, left ? "end" : "start", text.c_str());
        return true;
    }
    return false;
}

// The isotherms of month m, one path per threshold and side, each labelled at its downstream tip.
void draw_isotherms(std::string& svg, const Frame& f, const std::vector<double>& xs, const std::vector<double>& zs,
                    const std::vector<std::vector<double>>& rows, const std::vector<double>& thresholds, int month) {
    svg += "<g class=\"isotherms\" fill=\"none\">\n";
    std::string labels;
    std::vector<Box> placed;
    for (const double t : thresholds)
        for (const bool warm : {true, false}) {
            const std::vector<Segment> segs = isotherm(xs, zs, rows, t, warm);
            if (segs.empty()) continue;
            std::string d;
            const Segment* tip = &segs.front();
            for (const Segment& s : segs) {
                append(d, "M%.2f %.2fL%.2f %.2f", px(f, s.x0), py(f, s.z0), px(f, s.x1), py(f, s.z1));
                if (std::max(s.x0, s.x1) > std::max(tip->x0, tip->x1)) tip = &s;
            }
            const bool permit = std::fabs(t - kPermitThreshold) < 1e-9;
            append(svg,
                   "<path class=\"isotherm\" data-month=\"%d\" data-threshold=\"%g\" data-side=\"%s\" d=\"%s\" "
                   "stroke=\"%s\" stroke-width=\"%.1f\"%s/>\n",
                   month, t, warm ? "warm" : "cold", d.c_str(), warm ? "#67001f" : "#053061", permit ? 2.0 : 1.0,
                   permit ? "" : " stroke-dasharray=\"4 2\"");
            const bool first_end = tip->x0 >= tip->x1;
            const double lx = px(f, first_end ? tip->x0 : tip->x1), lz = py(f, first_end ? tip->z0 : tip->z1);
            place_label(placed, f, lx, lz, kelvin(warm ? t : -t), labels);
        }
    svg += "</g>\n";
    svg += labels;
}

}  // namespace

double along_flow_end(const ResultFile& r, const FieldsFile& fields) {
    const double e = largest_extent(fields);
    if (!(e > 0.0)) return r.x_last;
    const double end = e + std::max(kTailShare * (e - r.x_first), kTailSpacings * r.Gdx);
    return std::min(end, r.x_last);
}

double change_limit(const FieldsFile& fields) {
    double limit = 0.0;
    for (const double t : fields.threshold) limit = std::max(limit, t);
    for (const auto& month : fields.change)
        for (const auto& row : month)
            for (const double v : row)
                if (std::isfinite(v)) limit = std::max(limit, std::fabs(v));
    if (!(limit > 0.0) || !std::isfinite(limit)) return 1.0;
    // A round end for the colour bar: whole kelvins, tenths below 1 K.
    return limit >= 1.0 ? std::ceil(limit - 1e-9) : std::ceil(limit * 10.0 - 1e-9) / 10.0;
}

std::vector<Segment> isotherm(const std::vector<double>& xs, const std::vector<double>& zs,
                              const std::vector<std::vector<double>>& v, double level, bool warm) {
    std::vector<Segment> out;
    const double sign = warm ? 1.0 : -1.0;
    if (!std::isfinite(level)) return out;
    for (std::size_t k = 0; k + 1 < zs.size() && k + 1 < v.size(); ++k)
        for (std::size_t i = 0; i + 1 < xs.size() && i + 1 < v[k].size() && i + 1 < v[k + 1].size(); ++i) {
            // Corners counter-clockwise from the upper left: a (i, k), b (i+1, k), c (i+1, k+1), d (i, k+1).
            const double val[4] = {sign * v[k][i], sign * v[k][i + 1], sign * v[k + 1][i + 1], sign * v[k + 1][i]};
            const double cx[4] = {xs[i], xs[i + 1], xs[i + 1], xs[i]};
            const double cz[4] = {zs[k], zs[k], zs[k + 1], zs[k + 1]};
            if (!std::all_of(val, val + 4, [](double x) { return std::isfinite(x); })) continue;
            bool in[4];
            for (int c = 0; c < 4; ++c) in[c] = val[c] >= level;
            // Crossing on edge e, between corner e and corner e + 1.
            double ex[4], ez[4];
            bool cut[4];
            int cuts = 0;
            for (int e = 0; e < 4; ++e) {
                const int a = e, b = (e + 1) % 4;
                cut[e] = in[a] != in[b];
                if (!cut[e]) continue;
                const double t = (level - val[a]) / (val[b] - val[a]);
                ex[e] = cx[a] + t * (cx[b] - cx[a]);
                ez[e] = cz[a] + t * (cz[b] - cz[a]);
                ++cuts;
            }
            auto add = [&](int e0, int e1) { out.push_back({ex[e0], ez[e0], ex[e1], ez[e1]}); };
            if (cuts == 2) {
                int e0 = -1, e1 = -1;
                for (int e = 0; e < 4; ++e)
                    if (cut[e]) (e0 < 0 ? e0 : e1) = e;
                add(e0, e1);
            } else if (cuts == 4) {
                // A saddle: the mean of the corners decides which corners the isotherm cuts off.
                const bool centre = (val[0] + val[1] + val[2] + val[3]) / 4.0 >= level;
                if (in[0] != centre) {
                    add(3, 0);
                    add(1, 2);
                } else {
                    add(0, 1);
                    add(2, 3);
                }
            }
        }
    return out;
}

std::string change_section_figure(const FieldsFile& fields, const LogFigures& log, int month, double x_end,
                                  double limit, texts::Language lang) {
    const auto& all_rows = fields.change[static_cast<std::size_t>(month - 1)];
    const std::size_t n = shown_points(fields.x, x_end);
    const std::vector<double> xs(fields.x.begin(), fields.x.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<double>& zs = fields.z;
    std::vector<std::vector<double>> rows;
    for (const auto& row : all_rows) rows.emplace_back(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n));

    Frame f;
    f.left = kSectionLeft;
    f.top = kPlotTop;
    f.width = kSectionPlotWidth;
    f.height = kSectionHeight;
    f.x0 = xs.front();
    f.x1 = std::max(xs.back(), std::min(x_end, fields.x.back()));
    f.y0 = 0.0;
    f.y1 = zs.back() > 0.0 ? zs.back() : 1.0;
    f.down = true;

    const std::string title = texts::say_html<texts::T::report_change_title>(
        lang, ascii_html(texts::month_name(lang, month, static_cast<int>(fields.change.size()))));
    std::string svg = svg_open("section change", kSectionWidth, f.top + f.height + kBelowPlot + 4.0, title);
    bool no_data = false;
    svg += "<g class=\"cells\" shape-rendering=\"crispEdges\">\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double za = k == 0 ? 0.0 : 0.5 * (zs[k - 1] + zs[k]);
        const double zb = k + 1 == zs.size() ? zs.back() : 0.5 * (zs[k] + zs[k + 1]);
        std::vector<std::string> colours;
        for (const double v : rows[k]) {
            no_data = no_data || std::isnan(v);
            colours.push_back(std::isnan(v) ? kNoDataFill : change_colour(0.5 + 0.5 * v / limit));
        }
        append_cell_row(svg, f, xs, colours, za, zb, f.x0, f.x1);
        svg += "\n";
    }
    svg += "</g>\n";
    draw_isotherms(svg, f, xs, zs, rows, fields.threshold, month);
    draw_axes(svg, f, texts::say_html<texts::T::report_axis_x_along>(lang),
              texts::say_html<texts::T::report_axis_depth>(lang));
    draw_well(svg, f, lang);
    draw_filter(svg, f, zs, log, lang);
    draw_change_legend(svg, f.left + f.width + 22.0, f.top, f.height, limit, fields.threshold, no_data, lang);
    svg += svg_close();
    return svg;
}

}  // namespace report
