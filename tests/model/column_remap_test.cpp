#include "model/column_remap.hpp"
#include "numerics/interpolation.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/numerical_stop.hpp"
#include "support/section_record.hpp"

namespace {

// Five columns over two layers and two steps of the year (rows 0..2 of x_step).
Gw columns(const double (&x_prev)[5], const double (&x_now)[5]) {
    Gw gw = testsupport::section_record({.ncol = 5, .nz = 2, .steps = 2, .spacing = 1.0});
    for (int c = 1; c <= 5; ++c) {
        gw.x_step(c, 0) = x_prev[c - 1];
        gw.x_step(c, 1) = x_now[c - 1];
        gw.temp_xz(c, 1) = 10.0 + c;  // layer 1: 11..15
        gw.temp_xz(c, 2) = 20.0 + c;  // layer 2: 21..25
    }
    gw.temp_ground(1, 1) = 7.0;
    gw.temp_ground(1, 2) = 8.0;
    return gw;
}

}  // namespace

TEST(find_column, bisection_places_a_position_after_its_column) {
    const double x[5] = {0, 1, 2, 3, 4};
    const Gw gw = columns(x, x);
    const struct {
        double x;
        int f;
    } cases[] = {{-5, 0}, {0, 0}, {0.5, 1}, {1, 1}, {1.0001, 2}, {3.5, 4}, {4, 4}, {4.5, 5}};
    for (const auto& c : cases) EXPECT_EQ(find_column(gw, c.x, 0), c.f) << c.x;
}

TEST(find_column, descending_row_counts_from_the_other_side) {
    const double x[5] = {4, 3, 2, 1, 0};
    const Gw gw = columns(x, x);
    EXPECT_EQ(find_column(gw, 5.0, 0), 0);
    EXPECT_EQ(find_column(gw, 2.5, 0), 2);
    EXPECT_EQ(find_column(gw, -1.0, 0), 5);
}

TEST(pppint, reproduces_nodes_and_any_quadratic) {
    const double x[5] = {0, 1.5, 2, 4, 7};
    Gw gw = columns(x, x);
    for (int c = 1; c <= 5; ++c) gw.temp_xz(c, 1) = 3 - 2 * x[c - 1] + 0.5 * x[c - 1] * x[c - 1];
    EXPECT_EQ(pppint(gw, gw, 0, 1.5, 2, 3, 1), gw.temp_xz(2, 1));
    EXPECT_EQ(pppint(gw, gw, 0, 2.0, 2, 3, 1), gw.temp_xz(3, 1));
    EXPECT_EQ(pppint(gw, gw, 0, 4.0, 2, 3, 1), gw.temp_xz(4, 1));
    for (const double at : {1.7, 3.1, 5.0 /* outside: extrapolated */})
        EXPECT_NEAR(pppint(gw, gw, 0, at, 2, 3, 1), 3 - 2 * at + 0.5 * at * at, 1e-12) << at;
}

TEST(pppint, order_other_than_three_is_a_numerical_stop_with_its_entry) {
    const double x[5] = {0, 1, 2, 3, 4};
    Gw gw = columns(x, x);
    for (const int order : {2, 4}) {
        try {
            pppint(gw, gw, 0, 1.0, 1, order, 1);
            ADD_FAILURE() << "order " << order << " went on";
        } catch (const NumericalStop& stop) {
            EXPECT_EQ(
                std::string(stop.what()),
                "\n0 Fehler bei Berechnung Interpolation Polynomial in pppint != 3 sondern " + std::to_string(order));
        }
    }
}

TEST(remap_columns, unchanged_column_keeps_its_profile_even_upstream) {
    const double x[5] = {-3, -1, 1, 2, 3};
    Gw gw = columns(x, x);
    gw.dx_step(1, 0) = gw.dx_step(1, 1) = -0.5;  // would count as inflow if it had moved
    remap_columns(gw, gw, 1);
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(gw.temp_xz(c, 1), 10.0 + c);
        EXPECT_EQ(gw.temp_xz(c, 2), 20.0 + c);
    }
}

TEST(remap_columns, new_positions_take_inflow_interpolated_or_last_profiles) {
    const double x_prev[5] = {0, 1, 2, 3, 4};
    // Column 1 moves before the first old column (inflow), column 2 onto an old node,
    // column 3 between old columns 2 and 3, column 4 between the last two old columns,
    // column 5 beyond the last.
    const double x_now[5] = {-0.5, 1, 1.5, 3.5, 9};
    Gw gw = columns(x_prev, x_now);
    remap_columns(gw, gw, 1);
    // inflow: the undisturbed profile of the current step
    EXPECT_EQ(gw.temp_xz(1, 1), 7.0);
    EXPECT_EQ(gw.temp_xz(1, 2), 8.0);
    // The field is linear in x on the old columns (T = 11 + x), so the quadratic reproduces it.
    EXPECT_NEAR(gw.temp_xz(2, 1), 12.0, 1e-12);
    EXPECT_NEAR(gw.temp_xz(3, 1), 12.5, 1e-12);
    EXPECT_NEAR(gw.temp_xz(4, 2), 24.5, 1e-12);
    // beyond the last column: the last old profile
    EXPECT_EQ(gw.temp_xz(5, 1), 15.0);
    EXPECT_EQ(gw.temp_xz(5, 2), 25.0);
}

TEST(remap_columns, last_two_columns_interpolate_through_the_last_three) {
    const double x_prev[5] = {0, 1, 2, 3, 4};
    const double x_now[5] = {0.5, 1.5, 2.5, 3.5, 3.75};
    Gw gw = columns(x_prev, x_now);
    // A quadratic over the last three old columns but not over the first ones.
    gw.temp_xz(1, 1) = 100.0;
    gw.temp_xz(2, 1) = -100.0;
    for (int c = 3; c <= 5; ++c) gw.temp_xz(c, 1) = (c - 1.0) * (c - 1.0);
    remap_columns(gw, gw, 1);
    EXPECT_NEAR(gw.temp_xz(4, 1), 3.5 * 3.5, 1e-12);
    EXPECT_NEAR(gw.temp_xz(5, 1), 3.75 * 3.75, 1e-12);
}

TEST(remap_columns, upstream_column_moving_upstream_takes_the_undisturbed_profile) {
    const double x_prev[5] = {-4, -2, 1, 2, 3};
    const double x_now[5] = {-3, -1.5, 1, 2, 3};
    Gw gw = columns(x_prev, x_now);
    gw.dx_step(1, 1) = -0.7;   // negative width, upstream of the well
    gw.dx_step(2, 1) = 0.005;  // narrower than 1 cm, upstream of the well
    remap_columns(gw, gw, 1);
    EXPECT_EQ(gw.temp_xz(1, 1), 7.0);
    EXPECT_EQ(gw.temp_xz(2, 2), 8.0);
    EXPECT_EQ(gw.temp_xz(3, 1), 13.0);  // unchanged
}
