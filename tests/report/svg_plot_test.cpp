#include "report/svg_plot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Centre of the rotated y-axis title that draw_axes writes for the frame.
double y_title_centre(const report::Frame& f) {
    std::string svg;
    report::draw_axes(svg, f, "x (m)", "y across the flow (m)");
    const std::size_t at = svg.find("transform=\"rotate(-90 ");
    EXPECT_NE(at, std::string::npos);
    char* end = nullptr;
    std::strtod(svg.c_str() + at + 22, &end);
    return std::strtod(end, nullptr);
}

}  // namespace

TEST(draw_axes, rotated_y_title_of_a_low_plot_stays_below_its_top_edge) {
    report::Frame f;
    f.left = 75.0;
    f.top = 55.0;
    f.width = 700.0;
    f.height = 20.0;
    // At 12 px the title is well over 100 px long: centred on a 20 px plot it would reach up into
    // the figure title.
    EXPECT_GE(y_title_centre(f), f.top + 50.0);
    f.height = 300.0;
    EXPECT_DOUBLE_EQ(y_title_centre(f), f.top + 150.0);
}
