#include "model/column_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "model/model_grid.hpp"
#include "model/step_length.hpp"
#include "model_build.hpp"
#include "model_fixture.hpp"

using modeltest::build_grid;
using modeltest::ModelRecord;

namespace {

// Distance the pore water moves in one step with the regional flow alone.
double regional_step(const Gw& gw) { return gw.kf * gw.j * step_length(gw) / gw.ne; }

}  // namespace

TEST(column_geometry, idle_well_puts_every_column_downstream_with_equal_widths) {
    ModelRecord r;
    modeltest::set_series(r.gw, {0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9});
    build_grid(r);
    ASSERT_EQ(column_geometry(r.gw), 0);
    const Gw& gw = r.gw;
    EXPECT_EQ(gw.ncol_up, 0);
    const double d = regional_step(gw);
    for (int s = 0; s <= gw.nstep_year; ++s) {
        for (int c = 1; c <= gw.ncol; ++c) {
            EXPECT_EQ(gw.dx_step(c, s), d);
            EXPECT_NEAR(gw.x_step(c, s), (c - 0.5) * d, 1e-9);
        }
    }
    EXPECT_EQ(gw.x_step(0, 5), -0.5 * d);
    EXPECT_EQ(gw.dx_step(0, 5), 0.0);
    EXPECT_EQ(gw.dx_step(gw.ncol + 1, 5), 0.0);
}

TEST(column_geometry, pumping_month_chains_columns_from_the_well) {
    ModelRecord r;
    modeltest::set_series(r.gw, {0.05, 0.02, 0.0, 0.02}, {0, 0, 0, 0}, {9, 9, 9, 9});
    build_grid(r);
    ASSERT_EQ(column_geometry(r.gw), 0);
    const Gw& gw = r.gw;
    const int up = gw.ncol_up;
    ASSERT_GE(up, 3);
    for (int s = 1; s <= 3; ++s) {
        // Downstream: each column starts where its neighbour nearer the well ends.
        double start = 0.0;
        for (int c = up + 1; c <= gw.ncol; ++c) {
            EXPECT_GT(gw.dx_step(c, s), 0.0);
            EXPECT_EQ(gw.x_step(c, s), start + 0.5 * gw.dx_step(c, s));
            start = start + gw.dx_step(c, s);
        }
        // Upstream: the water moves against the regional flow, away from the well.
        start = -0.01;
        for (int c = up; c >= 1; --c) {
            EXPECT_LT(gw.dx_step(c, s), 0.0);
            EXPECT_EQ(gw.x_step(c, s), start + 0.5 * gw.dx_step(c, s));
            if (c < up) {
                EXPECT_LT(gw.x_step(c, s), gw.x_step(c + 1, s));
            }
            start = start + gw.dx_step(c, s);
        }
    }
    // Widths shrink away from the well, where only the regional flow remains.
    EXPECT_GT(gw.dx_step(up + 1, 1), gw.dx_step(gw.ncol, 1));
}

TEST(column_geometry, idle_month_centres_the_first_downstream_column_half_a_width_from_the_well) {
    ModelRecord r;
    build_grid(r);
    ASSERT_EQ(column_geometry(r.gw), 0);
    const Gw& gw = r.gw;
    const double d = regional_step(gw);
    for (int s = 7; s <= 9; ++s) {  // month 3
        EXPECT_NEAR(gw.x_step(gw.ncol_up + 1, s), 0.5 * d, 1e-9);
        EXPECT_EQ(gw.x_step(0, s), -gw.ncol_up * d - 0.5 * d);
        for (int c = 1; c <= gw.ncol; ++c) EXPECT_EQ(gw.dx_step(c, s), d);
    }
}

TEST(column_geometry, row_zero_repeats_the_last_step_of_the_year) {
    ModelRecord r;
    modeltest::set_series(r.gw, {8e-4, 0.0, 4e-4, 2e-4}, {0, 0, 0, 0}, {9, 9, 9, 9});
    build_grid(r);
    ASSERT_EQ(column_geometry(r.gw), 0);
    for (int c = 1; c <= r.gw.ncol; ++c) {
        EXPECT_EQ(r.gw.x_step(c, 0), r.gw.x_step(c, 12));
        EXPECT_EQ(r.gw.dx_step(c, 0), r.gw.dx_step(c, 12));
    }
    // Every step of a month shares the month's layout, and months of different rates differ.
    EXPECT_EQ(r.gw.x_step(r.gw.ncol, 10), r.gw.x_step(r.gw.ncol, 12));
    EXPECT_NE(r.gw.x_step(r.gw.ncol, 9), r.gw.x_step(r.gw.ncol, 12));
}

TEST(upstream_columns, count_follows_the_peak_flow) {
    ModelRecord r;
    // No well: the upstream limit lies downstream of the first position, the loop never runs.
    modeltest::set_series(r.gw, {0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9});
    EXPECT_EQ(upstream_columns(r.gw, step_length(r.gw)), 0);
    // A tiny well in a strong regional flow: the first step already moves downstream.
    modeltest::set_series(r.gw, {1.3e-6, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9});
    EXPECT_EQ(upstream_columns(r.gw, step_length(r.gw)), 1);
    // A strong well and short steps: the count stops at 50.
    modeltest::set_series(r.gw, {0.05, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9});
    r.gw.step = 50;
    EXPECT_EQ(upstream_columns(r.gw, step_length(r.gw)), 50);
}

TEST(column_geometry, single_upstream_column_starts_just_before_the_well) {
    ModelRecord r;
    modeltest::set_series(r.gw, {1.3e-6, 1.3e-6, 1.3e-6, 1.3e-6}, {0, 0, 0, 0}, {9, 9, 9, 9});
    build_grid(r);
    ASSERT_EQ(column_geometry(r.gw), 0);
    ASSERT_EQ(r.gw.ncol_up, 1);
    EXPECT_GT(r.gw.dx_step(1, 1), 0.0);  // it moves downstream
    EXPECT_EQ(r.gw.x_step(1, 1), -0.01 + 0.5 * r.gw.dx_step(1, 1));
}

TEST(column_geometry, unset_window_limits_span_the_column_centres_of_the_year) {
    ModelRecord r;
    r.gw.maxx_out = 250.0;  // given: kept
    build_grid(r);
    ASSERT_EQ(column_geometry(r.gw), 0);
    double lo = 1e9;
    for (int s = 1; s <= r.gw.nstep_year; ++s) lo = std::fmin(lo, r.gw.x_step(1, s));
    EXPECT_EQ(r.gw.minx_out, lo);
    EXPECT_LT(r.gw.minx_out, 0.0);
    EXPECT_EQ(r.gw.maxx_out, 250.0);

    ModelRecord both;
    build_grid(both);
    ASSERT_EQ(column_geometry(both.gw), 0);
    double hi = -1e9;
    for (int s = 1; s <= both.gw.nstep_year; ++s) hi = std::fmax(hi, both.gw.x_step(both.gw.ncol, s));
    EXPECT_EQ(both.gw.maxx_out, hi);
}
