#include "model/output_grid.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/constants.hpp"
#include "core/log.hpp"
#include "core/numerical_stop.hpp"
#include "support/files.hpp"
#include "support/section_record.hpp"

namespace {

// A grid of ncol columns spaced 10 m apart, columns centred at 5, 15, 25, ... in every step row.
Gw columns_gw(int ncol, int nz, int nstep) {
    Gw gw = testsupport::section_record({.ncol = ncol, .nz = nz, .steps = nstep});
    for (int s = 0; s <= nstep; ++s)
        for (int c = 1; c <= ncol; ++c) gw.x_step(c, s) = 10.0 * c - 5.0;
    return gw;
}

}  // namespace

struct GridStartCase {
    double Bmax, Gdx;
    int ncol_up;
    double x_first;
};

TEST(make_output_grid, first_point_lies_strictly_downstream_of_the_stagnation_point) {
    const GridStartCase cases[] = {
        {60.0, 5.0, 3, -5.0},              // xb about -9.55
        {20.0 * varn::kPi, 5.0, 3, -5.0},  // xb = -10 exactly is excluded
        {60.0, 1.0, 3, -9.0},
        {60.0, 5.0, 0, 0.0},  // no upstream columns: the grid starts at the well
        {0.0, 5.0, 2, 0.0},   // no capture width
    };
    for (const auto& c : cases) {
        Gw gw;
        gw.Bmax = c.Bmax;
        gw.Gdx = c.Gdx;
        gw.ncol_up = c.ncol_up;
        gw.maxx_out = 20.0;
        const OutputGrid g = make_output_grid(gw, gw);
        EXPECT_EQ(g.x_first, c.x_first) << "Bmax " << c.Bmax << " Gdx " << c.Gdx;
    }
}

TEST(make_output_grid, includes_a_point_equal_to_maxx_out) {
    Gw gw;
    gw.Bmax = 60.0;
    gw.Gdx = 5.0;
    gw.ncol_up = 1;
    gw.maxx_out = 20.0;
    const OutputGrid g = make_output_grid(gw, gw);
    EXPECT_EQ(g.x_count, 6);  // -5, 0, 5, 10, 15, 20
    EXPECT_EQ(g.x_last, 20.0);
    gw.maxx_out = 19.9;
    EXPECT_EQ(make_output_grid(gw, gw).x_count, 5);
}

TEST(make_output_grid, window_upstream_of_the_first_point_gives_an_empty_grid) {
    Gw gw;
    gw.Bmax = 60.0;
    gw.Gdx = 5.0;
    gw.ncol_up = 1;
    gw.maxx_out = -30.0;
    const OutputGrid g = make_output_grid(gw, gw);
    EXPECT_EQ(g.x_count, 0);
    EXPECT_EQ(g.x_last, g.x_first);
}

TEST(output_grid_fits, refuses_a_grid_of_more_points_than_the_bound_along_or_across_the_flow) {
    struct Case {
        double Bmax, Gdx, maxx_out;
        int ncol_up;
        bool accepted;
    };
    const Case cases[] = {
        {60.0, 5.0, 300.0, 3, true},    {60.0, 0.01, 300.0, 3, true},  // 30000 points downstream, 955 upstream
        {60.0, 0.003, 300.0, 3, false},                                // 100000 points downstream and 3183 upstream
        {60.0, 1e-15, 300.0, 3, false},                                // billions of points
        {2e6, 1.0, 300.0, 0, false},                                   // 10^6 points across the flow in the plan view
        {2e6, 1.0, -300.0, 3, false},                                  // and upstream of the well
        {60.0, 1.0, 1e300, 3, false},                                  // a window without end
    };
    for (const Case& c : cases) {
        Gw gw;
        gw.Bmax = c.Bmax;
        gw.Gdx = c.Gdx;
        gw.maxx_out = c.maxx_out;
        gw.ncol_up = c.ncol_up;
        EXPECT_EQ(output_grid_fits(gw, gw), c.accepted) << c.Gdx << " " << c.maxx_out;
    }
}

TEST(section_value, takes_ground_upstream_interpolates_between_and_zero_beyond) {
    Gw gw = columns_gw(5, 2, 1);
    for (int c = 1; c <= 5; ++c) gw.temp_xz(c, 1) = 2.0 * gw.x_step(c, 1) + 1.0;  // linear in x
    gw.temp_ground(1, 1) = 7.5;
    EXPECT_EQ(section_value(gw, gw, 5.0, 1, 1), 7.5);  // exactly on the first column counts as upstream
    EXPECT_EQ(section_value(gw, gw, -3.0, 1, 1), 7.5);
    EXPECT_DOUBLE_EQ(section_value(gw, gw, 10.0, 1, 1), 21.0);
    EXPECT_DOUBLE_EQ(section_value(gw, gw, 40.0, 1, 1), 81.0);  // between the last two: shifted stencil
    EXPECT_EQ(section_value(gw, gw, 45.5, 1, 1), 0.0);
}

TEST(section_value, shifted_stencil_uses_the_last_three_columns) {
    Gw gw = columns_gw(4, 1, 1);
    const double v[] = {0.0, 100.0, 1.0, 4.0, 9.0};  // column 1 off the parabola of columns 2..4
    for (int c = 1; c <= 4; ++c) gw.temp_xz(c, 1) = v[c];
    // Columns 2, 3, 4 at x = 15, 25, 35 hold 1, 4, 9: the parabola through them at 30 gives 6.25.
    EXPECT_DOUBLE_EQ(section_value(gw, gw, 30.0, 1, 1), 6.25);
}

TEST(monthly_means, store_the_filter_layer_mean_and_interpolate_it) {
    Gw gw = columns_gw(4, 3, 2);
    gw.nzA = 1;
    gw.nzH = 2;
    for (int c = 1; c <= 4; ++c) {
        gw.temp_xz(c, 1) = 100.0;  // above the filter: not in the mean
        gw.temp_xz(c, 2) = c;
        gw.temp_xz(c, 3) = c + 2.0;
    }
    store_monthly_means(gw, gw, 2);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(gw.temp_mean_xmon(c, 2), c + 1.0);
    gw.temp_ground(2, 2) = 8.0;
    gw.temp_ground(2, 3) = 9.0;
    EXPECT_EQ(monthly_mean_value(gw, gw, gw, 0.0, 2), 8.5);  // upstream: undisturbed filter mean
    EXPECT_DOUBLE_EQ(monthly_mean_value(gw, gw, gw, 20.0, 2), 3.5);
    EXPECT_EQ(monthly_mean_value(gw, gw, gw, 100.0, 2), 0.0);
}

TEST(interp_monthly_mean, coinciding_first_nodes_give_the_column_value) {
    Gw gw = columns_gw(4, 1, 1);
    gw.x_step(2, 1) = gw.x_step(1, 1);
    gw.temp_mean_xmon(1, 1) = 3.25;
    gw.temp_mean_xmon(2, 1) = 99.0;
    EXPECT_EQ(interp_monthly_mean(gw, gw, 1, 1, 7.0, 1, 3), 3.25);
}

TEST(interp_monthly_mean, wrong_order_is_a_numerical_stop_with_its_entry) {
    Gw gw = columns_gw(4, 1, 1);
    try {
        interp_monthly_mean(gw, gw, 1, 1, 7.0, 1, 2);
        ADD_FAILURE() << "order 2 went on";
    } catch (const NumericalStop& stop) {
        EXPECT_STREQ(stop.what(), "\n0 Fehler bei Berechnung Interpolation Polynomial in pppint != 3 sondern 2");
    }
}
