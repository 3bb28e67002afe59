#include "model/plan_view.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/plan_view_tools.hpp"
#include "plan_view_site.hpp"
#include "support/files.hpp"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

constexpr double kTm = 10.0;  // undisturbed aquifer temperature in every month

// Axes of length LX along and LY across the flow, as ellipse_axes gives them.
EllipseAxes axes_of(double LX, double LY) {
    EllipseAxes axes;
    axes.LX = LX;
    axes.LY = LY;
    return axes;
}

// A site with a capture width of 60 m at the peak flow and an output grid from -5 m in steps
// of 5 m. One filter layer; the columns stand one spacing upstream of the grid and then on
// every grid point, so that grid point i reads the stored monthly mean of column i + 1.
class PlanView : public ::testing::Test {
protected:
    static constexpr int kPoints = 8;

    void SetUp() override {
        modeltest::set_plan_site(gw, 60.0, (dir / "log.txt").string());
        ASSERT_NE(gw.log, nullptr);
        grid.x_first = -5.0;
        grid.x_count = kPoints;
        grid.x_last = grid.x_first + (kPoints - 1) * gw.Gdx;
        set_months(2);
    }
    void TearDown() override {
        if (gw.log != nullptr) std::fclose(gw.log);
    }

    // Months with one step each, no pumping, the well's water at the aquifer temperature, and
    // every grid point at the aquifer temperature.
    void set_months(int mon) {
        gw.mon = mon;
        gw.step = 1;
        gw.nstep_year = mon;
        gw.nzA = 0;
        gw.nzH = 1;
        gw.nz = 1;
        gw.ncol = kPoints + 1;
        gw.x_step = alloc_grid(gw.ncol, gw.nstep_year);
        gw.temp_ground = alloc_grid(gw.nstep_year, gw.nz);
        gw.temp_mean_xmon = alloc_grid(gw.ncol, gw.mon);
        gw.diff_xz = alloc_grid(gw.ncol, gw.nz);
        for (int s = 0; s <= gw.nstep_year; ++s) {
            for (int c = 1; c <= gw.ncol; ++c) gw.x_step(c, s) = grid.x_first + (c - 2) * gw.Gdx;
            gw.temp_ground(s, 1) = kTm;
        }
        gw.QB.assign(static_cast<std::size_t>(mon) + 1, 0.0);
        gw.TEB.assign(static_cast<std::size_t>(mon) + 1, kTm);
        for (int m = 1; m <= mon; ++m) set_profile(m, {});
    }
    // Monthly means at the grid points 1, 2, ... of month m; the rest at the aquifer temperature.
    void set_profile(int m, const std::vector<double>& values) {
        for (int c = 1; c <= gw.ncol; ++c) gw.temp_mean_xmon(c, m) = kTm;
        for (std::size_t i = 0; i < values.size(); ++i) gw.temp_mean_xmon(static_cast<int>(i) + 2, m) = values[i];
    }
    void set_month(int m, double flow, double teb, const std::vector<double>& values) {
        gw.QB[static_cast<std::size_t>(m)] = flow;
        gw.TEB[static_cast<std::size_t>(m)] = teb;
        set_profile(m, values);
    }
    // Upper end of the root bracket for a month's flow: 0.75 of its capture width.
    double bracket(double flow) const { return 0.75 * flow / gw.kf / gw.j / gw.H; }
    // Flow whose capture width far downstream is `width` metres.
    double flow_for_width(double width) const { return width * gw.H * gw.kf * gw.j; }
    std::string log_text() {
        std::fflush(gw.log);
        return read_file(dir / "log.txt");
    }

    ScratchDir dir;
    Gw gw;
    OutputGrid grid;
};

TEST_F(PlanView, hydraulic_row_is_a_quarter_of_the_capture_width_at_the_well_and_half_of_it_far_downstream) {
    grid.x_count = 201;  // up to 995 m
    const std::vector<double> row = hydraulic_halfwidths(gw, gw, grid);
    ASSERT_EQ(row.size(), 201u);
    EXPECT_NEAR(row[1], gw.Bmax / 4, 0.001);  // grid point x = 0
    EXPECT_GT(row[0], 0.0);                   // x = -5 lies downstream of the stagnation point
    EXPECT_LT(row[0], row[1]);
    for (std::size_t i = 2; i < row.size(); ++i) ASSERT_GT(row[i], row[i - 1]) << i;
    EXPECT_NEAR(row.back(), gw.Bmax / 2, 0.5);
    EXPECT_LT(row.back(), gw.Bmax / 2);
    EXPECT_EQ(log_text(), "");
}

TEST_F(PlanView, cold_month_gives_the_first_stretch_and_twice_the_capture_halfwidth_at_its_centre) {
    // Stretch from 0 to 15 m, centre 7.5 m; a second, longer stretch does not count.
    set_month(1, flow_for_width(40.0), 5.0, {10, 8, 8, 10, 8, 8, 8, 8});
    const EllipseAxes axes = ellipse_axes(gw, gw, gw, grid);
    EXPECT_EQ(axes.LX, 15.0);
    // LY / 2 lies on the boundary of the month's well water at x = 7.5 m.
    const double m = 6.2831853071796 * gw.H * gw.kf * gw.j / flow_for_width(40.0);
    const double y = axes.LY / 2;
    EXPECT_NEAR(-y * std::cos(m * y) / std::sin(m * y), 7.5, 0.05);
}

TEST_F(PlanView, the_latest_of_equally_long_anomalies_decides_the_width) {
    set_month(1, flow_for_width(40.0), 5.0, {10, 8, 8, 10});
    set_month(2, flow_for_width(20.0), 5.0, {10, 8, 8, 10});
    const EllipseAxes axes = ellipse_axes(gw, gw, gw, grid);
    const double later =
        2 * capture_halfwidth(gw, 7.5, flow_for_width(20.0), bracket(flow_for_width(20.0)), 0.01, 0.001);
    const double earlier =
        2 * capture_halfwidth(gw, 7.5, flow_for_width(40.0), bracket(flow_for_width(40.0)), 0.01, 0.001);
    ASSERT_NE(later, earlier);
    EXPECT_EQ(axes.LX, 15.0);
    EXPECT_EQ(axes.LY, later);
}

TEST_F(PlanView, width_is_capped_at_the_capture_width_of_the_peak_flow) {
    set_month(1, flow_for_width(200.0), 5.0, {10, 8, 8, 10});
    EXPECT_EQ(ellipse_axes(gw, gw, gw, grid).LY, gw.Bmax);
}

TEST_F(PlanView, months_without_pumping_or_within_one_kelvin_leave_the_axes) {
    set_month(1, flow_for_width(40.0), 5.0, {10, 8, 8, 10});
    const EllipseAxes first = ellipse_axes(gw, gw, gw, grid);
    // Longer stretches in month 2, once without pumping and once with water 0.5 K cold.
    set_month(2, 0.0, 5.0, {8, 8, 8, 8, 8, 10});
    EllipseAxes axes = ellipse_axes(gw, gw, gw, grid);
    EXPECT_EQ(axes.LX, first.LX);
    EXPECT_EQ(axes.LY, first.LY);
    set_month(2, flow_for_width(20.0), kTm - 0.5, {8, 8, 8, 8, 8, 10});
    axes = ellipse_axes(gw, gw, gw, grid);
    EXPECT_EQ(axes.LX, first.LX);
    EXPECT_EQ(axes.LY, first.LY);
}

TEST_F(PlanView, a_pumping_month_without_a_stretch_forms_no_centre_from_an_earlier_month) {
    // Month 1 finds a stretch but does not pump; month 2 pumps warm water but shows no stretch.
    set_month(1, 0.0, 15.0, {10, 12, 12, 10});
    set_month(2, flow_for_width(40.0), 15.0, {});
    const EllipseAxes axes = ellipse_axes(gw, gw, gw, grid);
    EXPECT_EQ(axes.LX, 0.0);
    EXPECT_EQ(axes.LY, 0.0);
    EXPECT_EQ(log_text(), "");
}

TEST_F(PlanView, warm_month_spreads_from_the_grid_point_nearest_the_centre) {
    // Stretch from 0 to 20 m: its centre, 10 m, is grid point 4 (13 degrees); the point before
    // it is warmer.
    gw.diff_xz(1, 1) = 1e-6;
    const double flow = flow_for_width(40.0);
    set_month(1, flow, 15.0, {10, 12, 16, 13, 10});
    const EllipseAxes axes = ellipse_axes(gw, gw, gw, grid);
    EXPECT_EQ(axes.LX, 20.0);

    const double W = capture_halfwidth(gw, 10.0, flow, bracket(flow), 0.01, 0.001);
    const double from_centre = lateral_spread(gw, gw, W, 10.0, 13.0, kTm);
    const double from_neighbour = lateral_spread(gw, gw, W, 10.0, 16.0, kTm);
    ASSERT_NE(from_centre, from_neighbour);
    EXPECT_EQ(axes.LY, from_centre);
}

TEST_F(PlanView, half_width_rows_draw_an_ellipse_over_each_stretch) {
    // Warm stretch from 0 to 15 m, with LY / LX = 2: a half-ellipse of length 15 and width 30
    // seen at the slots 1..4 (x = 0, 5, 10, 15 m from the start): 0, w, w, 0.
    set_month(1, 0.0, kTm, {10, 12, 12, 10, 0.0});
    const EllipseAxes axes = axes_of(15.0, 30.0);
    std::vector<double> warm, cold;
    monthly_halfwidths(gw, gw, gw, grid, axes, 1, warm, cold);
    const double w = 15.0 * std::sqrt(8.0 / 9.0);
    ASSERT_EQ(warm.size(), static_cast<std::size_t>(kPoints));
    EXPECT_EQ(warm[0], 0.0);
    EXPECT_NEAR(warm[1], w, 1e-12);
    EXPECT_NEAR(warm[2], w, 1e-12);
    for (std::size_t i = 3; i < warm.size(); ++i) EXPECT_EQ(warm[i], 0.0) << i;
    EXPECT_EQ(cold, std::vector<double>(kPoints, 0.0));  // the 0.0 beyond the section is not cold
}

TEST_F(PlanView, both_rows_are_drawn_whatever_the_well_returned) {
    // The well's water is at the aquifer temperature, yet the profile holds a cold stretch.
    set_month(2, 0.0, kTm, {10, 8, 8, 10});
    std::vector<double> warm, cold;
    monthly_halfwidths(gw, gw, gw, grid, axes_of(15.0, 30.0), 2, warm, cold);
    EXPECT_EQ(warm, std::vector<double>(kPoints, 0.0));
    EXPECT_GT(cold[1], 0.0);
    EXPECT_EQ(cold[1], cold[2]);

    // A month without any stretch: two rows of zeros.
    monthly_halfwidths(gw, gw, gw, grid, axes_of(15.0, 30.0), 1, warm, cold);
    EXPECT_EQ(warm, std::vector<double>(kPoints, 0.0));
    EXPECT_EQ(cold, std::vector<double>(kPoints, 0.0));
}

TEST_F(PlanView, without_an_axis_along_the_flow_the_rows_hold_zeros) {
    set_month(1, 0.0, kTm, {10, 12, 12, 10, 8, 8, 10});
    std::vector<double> warm, cold;
    monthly_halfwidths(gw, gw, gw, grid, axes_of(0.0, 30.0), 1, warm, cold);
    EXPECT_EQ(warm, std::vector<double>(kPoints, 0.0));
    EXPECT_EQ(cold, std::vector<double>(kPoints, 0.0));
}

// Half-width of an ellipse of length L and ratio r at distance u from its start.
double ellipse(double L, double r, double u) {
    const double h = L / 2;
    return 0.5 * (r * L) * std::sqrt(1 - (u - h) * (u - h) / (h * h));
}

TEST_F(PlanView, overlapping_ellipses_keep_the_larger_width) {
    std::vector<double> hw(kPoints + 2, 0.0);
    const std::array<double, 3> starts{0, -5.0, 5.0};
    const std::array<double, 3> ends{0, 15.0, 25.0};  // 20 m each, the second two spacings later
    draw_half_ellipses(gw, grid, 1.0, 2, starts.data(), ends.data(), hw);
    EXPECT_DOUBLE_EQ(hw[2], ellipse(20, 1, 10));  // centre of the first
    EXPECT_DOUBLE_EQ(hw[3], ellipse(20, 1, 15));  // both equal here
    EXPECT_DOUBLE_EQ(hw[4], ellipse(20, 1, 10));  // centre of the second
    EXPECT_DOUBLE_EQ(hw[5], ellipse(20, 1, 15));
    EXPECT_EQ(hw[6], 0.0);
}

TEST_F(PlanView, ellipse_slots_outside_the_row_are_skipped) {
    // Four grid points: slots 0..5. One stretch starts 3 spacings before the grid, one ends 4
    // spacings after its last slot.
    OutputGrid small = grid;
    small.x_count = 4;
    std::vector<double> hw(6, 0.0);
    const std::array<double, 3> starts{0, -20.0, 5.0};
    const std::array<double, 3> ends{0, 5.0, 40.0};
    draw_half_ellipses(gw, small, 1.0, 2, starts.data(), ends.data(), hw);
    ASSERT_EQ(hw.size(), 6u);
    EXPECT_DOUBLE_EQ(hw[0], ellipse(25, 1, 15));
    EXPECT_DOUBLE_EQ(hw[1], ellipse(25, 1, 20));
    EXPECT_DOUBLE_EQ(hw[3], ellipse(35, 1, 5));
    EXPECT_DOUBLE_EQ(hw[5], ellipse(35, 1, 15));
}

TEST_F(PlanView, a_slot_just_outside_an_off_grid_stretch_gets_no_width) {
    // The stretch starts 2 m after slot 1's point, which rounds to slot 1 but lies outside
    // the ellipse (1 - q < 0 there).
    std::vector<double> hw(kPoints + 2, -1.0);
    const std::array<double, 2> starts{0, 2.0};
    const std::array<double, 2> ends{0, 15.0};
    draw_half_ellipses(gw, grid, 1.0, 1, starts.data(), ends.data(), hw);
    EXPECT_EQ(hw[1], 0.0);
    EXPECT_DOUBLE_EQ(hw[2], ellipse(13, 1, 3));
    EXPECT_EQ(hw[4], 0.0);  // the end of the ellipse
    EXPECT_EQ(hw[5], -1.0);
}

TEST_F(PlanView, a_negative_ratio_leaves_a_negative_zero_on_the_ellipse_ends) {
    // LY < 0 (the error value of the capture half-width) makes Bi negative. The ends of a
    // stretch from 0 to 15 m lie on slots 1 and 4, where 1 - q is exactly 0: the width there
    // is 0.5·Bi·sqrt(0) = -0.0, which max2 keeps over the row's 0.0 and which prints as -0.0.
    // Between the ends the negative widths lose against 0.0.
    std::vector<double> hw(kPoints + 2, 0.0);
    const std::array<double, 2> starts{0, 0.0};
    const std::array<double, 2> ends{0, 15.0};
    draw_half_ellipses(gw, grid, -0.4, 1, starts.data(), ends.data(), hw);
    for (const int end : {1, 4}) {
        EXPECT_EQ(hw[static_cast<std::size_t>(end)], 0.0) << end;
        EXPECT_TRUE(std::signbit(hw[static_cast<std::size_t>(end)])) << end;
    }
    for (const int inner : {2, 3}) {
        EXPECT_EQ(hw[static_cast<std::size_t>(inner)], 0.0) << inner;
        EXPECT_FALSE(std::signbit(hw[static_cast<std::size_t>(inner)])) << inner;
    }
    char printed[16];
    std::snprintf(printed, sizeof printed, "%7.1lf ", hw[1]);
    EXPECT_STREQ(printed, "   -0.0 ");

    // A positive ratio gives +0.0 on the same ends.
    std::vector<double> positive(kPoints + 2, 0.0);
    draw_half_ellipses(gw, grid, 0.4, 1, starts.data(), ends.data(), positive);
    EXPECT_FALSE(std::signbit(positive[1]));
    EXPECT_FALSE(std::signbit(positive[4]));
}

}  // namespace
