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
    ASSERT_TRUE(column_geometry(r.gw, r.gw).ok());
    const Gw& gw = r.gw;
    EXPECT_EQ(gw.ncol_up, 0);
    const double d = regional_step(gw);
    for (int s = 0; s <= gw.nstep_year; ++s) {
        for (int c = 1; c <= gw.ncol; ++c) {
            EXPECT_EQ(step_widths(gw, s)[c], d);
            EXPECT_NEAR(step_centres(gw, s)[c], (c - 0.5) * d, 1e-9);
        }
    }
    EXPECT_EQ(step_centres(gw, 5)[0], -0.5 * d);
    EXPECT_EQ(step_widths(gw, 5)[0], 0.0);
    EXPECT_EQ(step_widths(gw, 5)[gw.ncol + 1], 0.0);
}

TEST(column_geometry, pumping_month_chains_columns_from_the_well) {
    ModelRecord r;
    modeltest::set_series(r.gw, {0.05, 0.02, 0.0, 0.02}, {0, 0, 0, 0}, {9, 9, 9, 9});
    build_grid(r);
    ASSERT_TRUE(column_geometry(r.gw, r.gw).ok());
    const Gw& gw = r.gw;
    const int up = gw.ncol_up;
    ASSERT_GE(up, 3);
    for (int s = 1; s <= 3; ++s) {
        // Downstream: each column starts where its neighbour nearer the well ends.
        double start = 0.0;
        for (int c = up + 1; c <= gw.ncol; ++c) {
            EXPECT_GT(step_widths(gw, s)[c], 0.0);
            EXPECT_EQ(step_centres(gw, s)[c], start + 0.5 * step_widths(gw, s)[c]);
            start = start + step_widths(gw, s)[c];
        }
        // Upstream: the water moves against the regional flow, away from the well.
        start = -0.01;
        for (int c = up; c >= 1; --c) {
            EXPECT_LT(step_widths(gw, s)[c], 0.0);
            EXPECT_EQ(step_centres(gw, s)[c], start + 0.5 * step_widths(gw, s)[c]);
            if (c < up) {
                EXPECT_LT(step_centres(gw, s)[c], step_centres(gw, s)[c + 1]);
            }
            start = start + step_widths(gw, s)[c];
        }
    }
    // Widths shrink away from the well, where only the regional flow remains.
    EXPECT_GT(step_widths(gw, 1)[up + 1], step_widths(gw, 1)[gw.ncol]);
}

TEST(column_geometry, idle_month_centres_the_first_downstream_column_half_a_width_from_the_well) {
    ModelRecord r;
    build_grid(r);
    ASSERT_TRUE(column_geometry(r.gw, r.gw).ok());
    const Gw& gw = r.gw;
    const double d = regional_step(gw);
    for (int s = 7; s <= 9; ++s) {  // month 3
        EXPECT_NEAR(step_centres(gw, s)[gw.ncol_up + 1], 0.5 * d, 1e-9);
        EXPECT_EQ(step_centres(gw, s)[0], -gw.ncol_up * d - 0.5 * d);
        for (int c = 1; c <= gw.ncol; ++c) EXPECT_EQ(step_widths(gw, s)[c], d);
    }
}

TEST(column_geometry, row_zero_repeats_the_last_step_of_the_year) {
    ModelRecord r;
    modeltest::set_series(r.gw, {8e-4, 0.0, 4e-4, 2e-4}, {0, 0, 0, 0}, {9, 9, 9, 9});
    build_grid(r);
    ASSERT_TRUE(column_geometry(r.gw, r.gw).ok());
    for (int c = 1; c <= r.gw.ncol; ++c) {
        EXPECT_EQ(step_centres(r.gw, 0)[c], step_centres(r.gw, 12)[c]);
        EXPECT_EQ(step_widths(r.gw, 0)[c], step_widths(r.gw, 12)[c]);
    }
    // Every step of a month shares the month's layout, and months of different rates differ.
    EXPECT_EQ(step_centres(r.gw, 10)[r.gw.ncol], step_centres(r.gw, 12)[r.gw.ncol]);
    EXPECT_NE(step_centres(r.gw, 9)[r.gw.ncol], step_centres(r.gw, 12)[r.gw.ncol]);
}

TEST(upstream_columns, count_follows_the_peak_flow) {
    ModelRecord r;
    // No well: the upstream limit lies downstream of the first position, the loop never runs.
    modeltest::set_series(r.gw, {0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9});
    EXPECT_EQ(upstream_columns(r.gw, r.gw, step_length(r.gw)), 0);
    // A tiny well in a strong regional flow: the first step already moves downstream.
    modeltest::set_series(r.gw, {1.3e-6, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9});
    EXPECT_EQ(upstream_columns(r.gw, r.gw, step_length(r.gw)), 1);
    // A strong well and short steps: the count stops at 50.
    modeltest::set_series(r.gw, {0.05, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9});
    r.gw.step = 50;
    EXPECT_EQ(upstream_columns(r.gw, r.gw, step_length(r.gw)), 50);
}

TEST(column_geometry, single_upstream_column_starts_just_before_the_well) {
    ModelRecord r;
    modeltest::set_series(r.gw, {1.3e-6, 1.3e-6, 1.3e-6, 1.3e-6}, {0, 0, 0, 0}, {9, 9, 9, 9});
    build_grid(r);
    ASSERT_TRUE(column_geometry(r.gw, r.gw).ok());
    ASSERT_EQ(r.gw.ncol_up, 1);
    EXPECT_GT(step_widths(r.gw, 1)[1], 0.0);  // it moves downstream
    EXPECT_EQ(step_centres(r.gw, 1)[1], -0.01 + 0.5 * step_widths(r.gw, 1)[1]);
}

TEST(column_geometry, unset_window_limits_span_the_column_centres_of_the_year) {
    ModelRecord r;
    r.gw.maxx_out = 250.0;  // given: kept
    build_grid(r);
    ASSERT_TRUE(column_geometry(r.gw, r.gw).ok());
    double lo = 1e9;
    for (int s = 1; s <= r.gw.nstep_year; ++s) lo = std::fmin(lo, step_centres(r.gw, s)[1]);
    EXPECT_EQ(r.gw.minx_out, lo);
    EXPECT_LT(r.gw.minx_out, 0.0);
    EXPECT_EQ(r.gw.maxx_out, 250.0);

    ModelRecord both;
    build_grid(both);
    ASSERT_TRUE(column_geometry(both.gw, both.gw).ok());
    double hi = -1e9;
    for (int s = 1; s <= both.gw.nstep_year; ++s) hi = std::fmax(hi, step_centres(both.gw, s)[both.gw.ncol]);
    EXPECT_EQ(both.gw.maxx_out, hi);
}

TEST(column_layouts, months_of_equal_rate_and_idle_months_share_one_layout) {
    ModelRecord r;
    // Two months at 8e-4, one idle and one below the zero threshold (both idle), one at 4e-4.
    modeltest::set_series(r.gw, {8e-4, 0.0, 8e-4, 1e-21, 4e-4}, {0, 0, 0, 0, 0}, {9, 9, 9, 9, 9});
    build_grid(r);
    EXPECT_EQ(column_layouts(r.gw), 3);
    const Gw& gw = r.gw;
    ASSERT_EQ(gw.layout_of_step.size(), static_cast<std::size_t>(gw.nstep_year) + 1);
    // Rows in the order the months first use them; every step of a month on its month's row.
    const int month_row[] = {0, 1, 2, 1, 2, 3};
    for (int s = 1; s <= gw.nstep_year; ++s)
        EXPECT_EQ(gw.layout_of_step[static_cast<std::size_t>(s)], month_row[(s - 1) / gw.step + 1]) << s;
    EXPECT_EQ(gw.layout_of_step[0], 3);
    EXPECT_EQ(gw.x_step.height, 3);  // storage for three layouts, not for every step

    // Each shared row holds what its months would lay out on their own.
    ASSERT_TRUE(column_geometry(r.gw, r.gw).ok());
    ModelRecord alone;
    modeltest::set_series(alone.gw, {8e-4, 8e-4, 8e-4, 8e-4, 8e-4}, {0, 0, 0, 0, 0}, {9, 9, 9, 9, 9});
    build_grid(alone);
    ASSERT_TRUE(column_geometry(alone.gw, alone.gw).ok());
    ASSERT_EQ(alone.gw.ncol, gw.ncol);
    ASSERT_EQ(alone.gw.ncol_up, gw.ncol_up);
    for (int c = 0; c <= gw.ncol + 1; ++c) {
        EXPECT_EQ(step_widths(gw, 3 * gw.step)[c], step_widths(alone.gw, 1)[c]);
        EXPECT_EQ(step_centres(gw, 3 * gw.step)[c], step_centres(alone.gw, 1)[c]);
    }
}
