#include "report/svg_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "report/figure_layout.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

struct Rgb {
    double r, g, b;
};

// Cold to warm: dark blue, blue, pale yellow, orange, dark red.
constexpr Rgb kHeatScale[] = {
    {0x31, 0x36, 0x95}, {0x45, 0x75, 0xb4}, {0x74, 0xad, 0xd1}, {0xab, 0xd9, 0xe9},
    {0xe0, 0xf3, 0xf8}, {0xff, 0xff, 0xbf}, {0xfe, 0xe0, 0x90}, {0xfd, 0xae, 0x61},
    {0xf4, 0x6d, 0x43}, {0xd7, 0x30, 0x27}, {0xa5, 0x00, 0x26},
};

// Change against the undisturbed ground: blue below, white at 0 K, red above.
constexpr Rgb kChangeScale[] = {
    {0x05, 0x30, 0x61}, {0x21, 0x66, 0xac}, {0x43, 0x93, 0xc3}, {0x92, 0xc5, 0xde},
    {0xd1, 0xe5, 0xf0}, {0xf7, 0xf7, 0xf7}, {0xfd, 0xdb, 0xc7}, {0xf4, 0xa5, 0x82},
    {0xd6, 0x60, 0x4d}, {0xb2, 0x18, 0x2b}, {0x67, 0x00, 0x1f},
};

// Twelve months round the year: winter blues, spring greens, summer orange and red, autumn
// purples and browns, back to blue.
constexpr Rgb kSeasons[] = {
    {0x1f, 0x4e, 0x9c}, {0x2f, 0x7f, 0xc1}, {0x17, 0x9c, 0x9c}, {0x2e, 0x9e, 0x44},
    {0x6a, 0xa8, 0x12}, {0xc9, 0x9a, 0x06}, {0xe8, 0x71, 0x0a}, {0xd6, 0x27, 0x28},
    {0xa8, 0x32, 0x6e}, {0x8c, 0x56, 0x4b}, {0x6a, 0x3d, 0x9a}, {0x3b, 0x3b, 0x8f},
};

std::string hex(const Rgb& c) {
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

Rgb mix(const Rgb& a, const Rgb& b, double f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// Width of a line of text in px, generous for a sans-serif face of the given size; an entity
// such as &#176; is one character.
double text_length(const std::string& text, double font_size) {
    double chars = 0.0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
        if (end != std::string::npos) i = end;
        chars += 1.0;
    }
    return chars * 0.6 * font_size;
}

// Share (0 to 1) of the way from a to b at which v lies; the middle when the range is empty,
// not finite or v is not a number, so that a degenerate range never yields a coordinate that is
// not a number.
double share(double v, double a, double b) {
    const double span = b - a;
    if (!std::isfinite(span) || span == 0.0 || !std::isfinite(v)) return 0.5;
    const double t = (v - a) / span;
    return std::isfinite(t) ? t : 0.5;
}

}  // namespace

double px(const Frame& f, double x) { return f.left + share(x, f.x0, f.x1) * f.width; }

double py(const Frame& f, double y) {
    const double t = share(y, f.y0, f.y1);
    return f.down ? f.top + t * f.height : f.top + f.height - t * f.height;
}

double nice_step(double a, double b, int target) {
    const double raw = (b - a) / std::max(target, 1);
    if (!(raw > 0.0) || !std::isfinite(raw)) return 1.0;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / mag;
    const double step = (r < 1.5 ? 1.0 : r < 3.5 ? 2.0 : r < 7.5 ? 5.0 : 10.0) * mag;
    return std::isfinite(step) && step > 0.0 ? step : 1.0;
}

std::vector<double> nice_ticks(double a, double b, int target) {
    std::vector<double> ticks;
    // An empty, reversed or infinite range, or one whose ends are not numbers, has no ticks.
    if (!std::isfinite(a) || !std::isfinite(b) || !(b >= a) || !std::isfinite(b - a)) return ticks;
    const double step = nice_step(a, b, target);
    const double slack = step * 1e-9;
    const double first = std::ceil(a / step - 1e-9) * step;
    if (!std::isfinite(first)) return ticks;
    // A range a single step cannot cross at this precision would never end: a bounded count.
    const int most = 10 * std::max(target, 1) + 2;
    for (int i = 0; i < most; ++i) {
        double v = first + i * step;
        if (v > b + slack) break;
        if (std::fabs(v) < slack) v = 0.0;
        ticks.push_back(v);
    }
    return ticks;
}

std::string tick_label(double v, double step) {
    if (!(step > 0.0) || !std::isfinite(step)) step = 1.0;
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 12);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

void draw_axes(std::string& svg, const Frame& f, const std::string& x_title, const std::string& y_title) {
    const double bottom = f.top + f.height;
    append(svg,
           "<rect class=\"plot-area\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" "
           "stroke=\"#444\" data-x0=\"%.12g\" data-x1=\"%.12g\" data-y0=\"%.12g\" data-y1=\"%.12g\"/>\n",
           f.left, f.top, f.width, f.height, f.x0, f.x1, f.y0, f.y1);
    const double xa = std::min(f.x0, f.x1), xb = std::max(f.x0, f.x1);
    // About one tick per 90 px across and per 45 px up, so that labels never crowd.
    const int x_target = std::clamp(static_cast<int>(f.width / 90.0), 2, 8);
    const int y_target = std::clamp(static_cast<int>(f.height / 45.0), 2, 6);
    const double xs = nice_step(xa, xb, x_target);
    for (const double v : nice_ticks(xa, xb, x_target)) {
        const double x = px(f, v);
        append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#444\"/>", x, bottom, x,
               bottom + 5.0);
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", x, bottom + 18.0,
               tick_label(v, xs).c_str());
    }
    const double ya = std::min(f.y0, f.y1), yb = std::max(f.y0, f.y1);
    const double ys = nice_step(ya, yb, y_target);
    for (const double v : nice_ticks(ya, yb, y_target)) {
        const double y = py(f, v);
        append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#444\"/>", f.left - 5.0, y, f.left,
               y);
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\" dy=\"0.35em\">%s</text>\n", f.left - 8.0, y,
               tick_label(v, ys).c_str());
    }
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", f.left + f.width / 2.0, bottom + 38.0,
           x_title.c_str());
    // The rotated title stands beside the middle of the plot; beside a plot lower than the title is
    // long it starts level with the plot's top edge, clear of the figure title above.
    const double yc = f.top + std::max(f.height, text_length(y_title, 12.0)) / 2.0;
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\" transform=\"rotate(-90 %.2f %.2f)\">%s</text>\n",
           f.left - 48.0, yc, f.left - 48.0, yc, y_title.c_str());
}

void draw_well(std::string& svg, const Frame& f, texts::Language lang) {
    if (0.0 < std::min(f.x0, f.x1) || 0.0 > std::max(f.x0, f.x1)) return;
    const double x = px(f, 0.0);
    append(svg,
           "<g class=\"well\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#000\" "
           "stroke-width=\"1.5\" stroke-dasharray=\"5 3\"/>",
           x, f.top, x, f.top + f.height);
    append(svg, "<path d=\"M%.2f %.2fl-5 -8h10z\" fill=\"#000\"/>", x, f.top - 2.0);
    append(svg, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text></g>\n", x, f.top - 13.0,
           texts::say_html<texts::T::report_well>(lang).c_str());
}

std::string svg_open(const std::string& css_class, double width, double height, const std::string& title) {
    std::string s;
    append(s,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"%s\" width=\"%.0f\" height=\"%.0f\" "
           "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#222\">\n",
           css_class.c_str(), width, height, width, height);
    append(s, "<title>%s</title>\n", title.c_str());
    s += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    append(s, "<text x=\"10\" y=\"20\" font-size=\"14\" font-weight=\"bold\">%s</text>\n", title.c_str());
    return s;
}

std::string svg_close() { return "</svg>\n"; }

std::string heat_colour(double t) {
    constexpr int n = static_cast<int>(std::size(kHeatScale));
    // A value that is not a number gets the middle of the scale rather than an index.
    const double p = (std::isnan(t) ? 0.5 : std::clamp(t, 0.0, 1.0)) * (n - 1);
    const int i = std::min(static_cast<int>(p), n - 2);
    return hex(mix(kHeatScale[i], kHeatScale[i + 1], p - i));
}

std::string change_colour(double t) {
    constexpr int n = static_cast<int>(std::size(kChangeScale));
    const double p = (std::isnan(t) ? 0.5 : std::clamp(t, 0.0, 1.0)) * (n - 1);
    const int i = std::min(static_cast<int>(p), n - 2);
    return hex(mix(kChangeScale[i], kChangeScale[i + 1], p - i));
}

std::string month_colour(int m, int months) {
    constexpr int n = static_cast<int>(std::size(kSeasons));
    const double p = months > 0 && m >= 1 ? static_cast<double>(n) * ((m - 1) % months) / months : 0.0;
    const int i = static_cast<int>(p) % n;
    return hex(mix(kSeasons[i], kSeasons[(i + 1) % n], p - std::floor(p)));
}

void append_cell_row(std::string& svg, const Frame& f, const std::vector<double>& xs,
                     const std::vector<std::string>& colours, double za, double zb, double first, double last) {
    for (std::size_t i = 0; i < colours.size();) {
        std::size_t j = i;
        while (j + 1 < colours.size() && colours[j + 1] == colours[i]) ++j;
        const double x = px(f, layout::cell_left(xs, i, first));
        append(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>", x, py(f, za),
               px(f, layout::cell_right(xs, j, last)) - x, py(f, zb) - py(f, za), colours[i].c_str());
        i = j + 1;
    }
}

}  // namespace report
