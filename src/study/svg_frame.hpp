#pragma once
// What the study page's figures share: round tick values and a plot frame that maps data to
// pixels.
#include <string>
#include <vector>

namespace study {

// Round tick values 1, 2 or 5 times a power of ten apart, about `target` of them in [a, b].
std::vector<double> ticks(double a, double b, int target);

struct Frame {
    double left, top, width, height;
    double x0, x1, y0, y1;  // data at the edges, y0 at the bottom
    double px(double x) const { return left + (x - x0) / (x1 - x0) * width; }
    double py(double y) const { return top + (y1 - y) / (y1 - y0) * height; }
};

// The frame's box, its tick labels and the two axis titles.
void axes(std::string& svg, const Frame& f, const std::string& x_title, const std::string& y_title);

}  // namespace study
