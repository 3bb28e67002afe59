/*
 * Checks the SVG plot helpers at the edges of their input: a plot too low for its rotated title,
 * degenerate ranges and values that are not finite. The title's position is read back out of the
 * SVG text, while the other tests compare return values directly.
 */
#include "report/svg_plot.hpp"

#include <gtest/gtest.h>

#include <cmath>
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
    // The offset 22 is the length of the search text, so this parse takes the rotation's x and
    // leaves end at its y.
    std::strtod(svg.c_str() + at + 22, &end);
    return std::strtod(end, nullptr);
}

}  // namespace

TEST(draw_axes, rotated_y_title_of_a_low_plot_stays_below_its_top_edge) {
    report::Frame f;
    f.left = 75.0;
    f.top = 55.0;
    f.width = 700.0;
    // The plain middle would be 55 + 10 = 65, but at least 105 is required.
    f.height = 20.0;
    // At 12 px the title is well over 100 px long: centred on a 20 px plot it would reach up into
    // the figure title.
    EXPECT_GE(y_title_centre(f), f.top + 50.0);
    f.height = 300.0;
    EXPECT_DOUBLE_EQ(y_title_centre(f), f.top + 150.0);
}

TEST(nice_ticks, degenerate_ranges_give_few_or_no_ticks_and_always_end) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        double a, b;
        std::size_t most;
    };
    // The span of ±1.7e308 overflows although both ends are finite. Near 1e15 doubles lie 0.125
    // apart, so adding a step of about 0.25 / 5 = 0.05 changes nothing.
    const Case cases[] = {{nan, 1.0, 0}, {0.0, nan, 0}, {-inf, inf, 0},         {-1.7e308, 1.7e308, 0},
                          {2.0, 1.0, 0}, {5.0, 5.0, 1}, {1e15, 1e15 + 0.25, 12}};
    for (const Case& c : cases) {
        const auto ticks = report::nice_ticks(c.a, c.b, 5);
        EXPECT_LE(ticks.size(), c.most) << c.a << " " << c.b;
        for (const double t : ticks) EXPECT_TRUE(std::isfinite(t));
        EXPECT_TRUE(std::isfinite(report::nice_step(c.a, c.b, 5)));
    }
    EXPECT_EQ(report::nice_ticks(0.0, 10.0, 5), (std::vector<double>{0.0, 2.0, 4.0, 6.0, 8.0, 10.0}));
}

TEST(svg_plot, a_value_that_is_not_a_number_or_an_empty_range_maps_into_the_frame) {
    report::Frame f;
    f.left = 10.0;
    f.width = 100.0;
    f.height = 50.0;
    f.x0 = f.x1 = 3.0;  // zero span
    EXPECT_DOUBLE_EQ(report::px(f, 3.0), 60.0);
    f.x1 = 4.0;
    EXPECT_DOUBLE_EQ(report::px(f, std::nan("")), 60.0);
    // Infinity lands in the middle, 50 / 2, not at an edge, whereas heat_colour gives minus
    // infinity the colour of 0.
    EXPECT_DOUBLE_EQ(report::py(f, HUGE_VAL), 25.0);
    EXPECT_EQ(report::heat_colour(std::nan("")), report::heat_colour(0.5));
    EXPECT_EQ(report::heat_colour(-HUGE_VAL), report::heat_colour(0.0));
    EXPECT_EQ(report::tick_label(1.0, 0.0), "1");
    EXPECT_EQ(report::tick_label(1.0, std::nan("")), "1");
}
