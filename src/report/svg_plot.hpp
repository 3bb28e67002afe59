#pragma once
// A small toolkit for the report's figures: SVG text, a plot frame that maps metres and
// degrees onto pixels, axes with ticks, and the colour scales.
#include <string>
#include <string_view>
#include <vector>

#include "core/text.hpp"
#include "texts/language.hpp"

namespace report {

// A plot rectangle in pixels and the data range it shows.
struct Frame {
    double left = 0.0, top = 0.0, width = 0.0, height = 0.0;  // px
    double x0 = 0.0, x1 = 1.0;                                // data at the left and right edge
    double y0 = 0.0, y1 = 1.0;  // data at the bottom and top edge; at the top and bottom when `down`
    bool down = false;          // y grows downward (depth)
};
double px(const Frame& f, double x);
double py(const Frame& f, double y);

// One row of a heat map between depths za and zb: cell i spans from halfway to its neighbours
// (the grid's first and last point at the ends) and takes colours[i]; neighbouring cells of
// one colour become one rectangle.
void append_cell_row(std::string& svg, const Frame& f, const std::vector<double>& xs,
                     const std::vector<std::string>& colours, double za, double zb, double first, double last);

// Round tick values (1, 2 or 5 times a power of ten apart) inside [a, b], about `target` of them.
std::vector<double> nice_ticks(double a, double b, int target);
// The spacing that nice_ticks uses.
double nice_step(double a, double b, int target);
// A tick value with as many decimals as the spacing needs.
std::string tick_label(double v, double step);

// The frame's rectangle, marked with its data range (data-x0, data-x1, data-y0, data-y1), its
// ticks and labels, and the two axis titles.
void draw_axes(std::string& svg, const Frame& f, const std::string& x_title, const std::string& y_title);

// A dashed vertical line at x = 0 across the frame with the label "well" above it.
void draw_well(std::string& svg, const Frame& f, texts::Language lang = texts::Language::en);

// Opening tag of a standalone figure (font and size set), with its title; and the closing tag.
std::string svg_open(const std::string& css_class, double width, double height, const std::string& title);
std::string svg_close();

// Temperature colour from cold (t = 0, blue) over pale yellow to warm (t = 1, red).
std::string heat_colour(double t);
// Diverging colour of a change: t = 0 darkest blue, 0.5 white (no change), 1 darkest red.
std::string change_colour(double t);
// Colour of month m (1-based) of a year of `months`, going round the seasons.
std::string month_colour(int m, int months);

}  // namespace report
