/*
 * Appends a plot's box, tick labels and titles to an SVG string; label values come from ticks,
 * positions from Frame's mapping.
 */
#include "study/svg_frame.hpp"

#include <cmath>

#include "core/text.hpp"

namespace study {

// Round tick values 1, 2 or 5 times a power of ten apart, about `target` of them in [a, b].
std::vector<double> ticks(double a, double b, int target) {
    std::vector<double> t;
    // An empty, reversed or NaN range gives just a, so log10 below never sees zero or less.
    if (!(b > a)) return {a};
    const double raw = (b - a) / target;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    // For 0 to 100 with target 8, raw is 12.5 and p is 10; 1.25 is below 1.5, so step is 10,
    // giving eleven ticks.
    const double step = raw / p < 1.5 ? p : raw / p < 3.5 ? 2 * p : raw / p < 7.5 ? 5 * p : 10 * p;
    // The slack keeps a tick at b that accumulated rounding lifts slightly past it.
    for (double v = std::ceil(a / step) * step; v <= b + 1e-9 * step; v += step)
        t.push_back(std::fabs(v) < 1e-12 * step ? 0.0 : v);
    return t;
}

void axes(std::string& svg, const Frame& f, const std::string& x_title, const std::string& y_title) {
    append(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n", f.left,
           f.top, f.width, f.height);
    for (const double t : ticks(f.x0, f.x1, 8))
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"11\">%g</text>\n", f.px(t),
               f.top + f.height + 15, t);
    for (const double t : ticks(f.y0, f.y1, 6))
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"11\">%g</text>\n", f.left - 5,
               f.py(t) + 4, t);
    // Escaped, since a raw < or & would break the SVG.
    append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"12\">%s</text>\n", f.left + f.width / 2,
           f.top + f.height + 35, escape_xml(x_title).c_str());
    append(svg,
           "<text transform=\"translate(%.1f,%.1f) rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">%s</text>\n",
           f.left - 45, f.top + f.height / 2, escape_xml(y_title).c_str());
}

}  // namespace study
