#include "model/ground_temperature.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "model/model_grid.hpp"
#include "model_build.hpp"
#include "model_fixture.hpp"
#include "support/section_record.hpp"

using modeltest::build_grid;
using modeltest::ModelRecord;

TEST(rhs_vertical, harmonic_means_over_twice_the_centre_distance) {
    // Two layers, all coefficients 1 (twice their harmonic mean is 2), layers 0.5 m thick:
    // every face passes 2 / 1 · dT.
    for (const int bcst : {0, 1}) {
        Gw gw = testsupport::section_record({.ncol = 1, .nz = 2});
        for (int k = 0; k <= 3; ++k) gw.diff_xz(1, k) = (k == 3 && bcst == 0) ? 0.0 : 1.0;
        gw.T_BC_now = 1.0;
        gw.T_BCm = 9.0;
        const double y[3] = {-100.0, 3.0, 4.0};
        double dydt[3] = {0, 0, 0};
        rhs_vertical(gw, gw, gw, 0.0, y, dydt);
        EXPECT_EQ(dydt[1], 2.0 * (1.0 - 3.0) + 2.0 * (4.0 - 3.0));
        EXPECT_EQ(dydt[2], 2.0 * (3.0 - 4.0) + (bcst == 1 ? 2.0 * (9.0 - 4.0) : 0.0));
    }
}

TEST(rhs_vertical, layers_without_conductivity_exchange_nothing) {
    Gw gw = testsupport::section_record({.ncol = 1, .nz = 2});  // all coefficients 0
    gw.T_BC_now = 1.0;
    gw.T_BCm = 9.0;
    const double y[3] = {0.0, 3.0, 4.0};
    double dydt[3] = {7, 7, 7};
    rhs_vertical(gw, gw, gw, 0.0, y, dydt);
    EXPECT_EQ(dydt[1], 0.0);
    EXPECT_EQ(dydt[2], 0.0);
}

TEST(ground_temperature, constant_surface_gives_a_uniform_ground) {
    ModelRecord r;
    modeltest::set_series(r.gw, {8e-4, 8e-4, 0.0, 8e-4}, {-4, -3, 0, 2}, {10.5, 10.5, 10.5, 10.5});
    build_grid(r);
    ModelNotes notes;
    ground_temperature(r.gw, r.gw, r.gw, &notes);
    const Gw& gw = r.gw;
    for (int k = 0; k <= gw.nz + 1; ++k) {
        for (int s = 0; s <= gw.nstep_year; ++s) ASSERT_EQ(gw.temp_ground(s, k), 10.5) << s << "," << k;
        for (int c = 0; c <= gw.ncol + 1; ++c) ASSERT_EQ(gw.temp_xz(c, k), 10.5) << c << "," << k;
    }
    EXPECT_EQ(gw.TEB[1], -4 + 10.5);
    EXPECT_EQ(gw.TEB[2], -3 + 10.5);
    EXPECT_EQ(gw.TEB[3], 0 + 10.5);
    EXPECT_EQ(gw.TEB[4], 2 + 10.5);
    EXPECT_EQ(gw.T_BC_now, 10.5);
    EXPECT_TRUE(notes.empty());
}

TEST(ground_temperature, seasonal_surface_records_the_year_and_seeds_the_section) {
    ModelRecord r;  // surface 2, 9, 16, 9 °C, mean 9
    r.gw.year = 2;
    build_grid(r);
    const double teb_in[5] = {0, -4, -3, 0, -4};
    ground_temperature(r.gw, r.gw, r.gw);
    const Gw& gw = r.gw;
    for (int k = 0; k <= gw.nz + 1; ++k) EXPECT_EQ(gw.temp_ground(0, k), gw.temp_ground(gw.nstep_year, k));
    for (int s = 1; s <= gw.nstep_year; ++s) {
        const int m = (s - 1) / gw.step + 1;
        EXPECT_EQ(gw.temp_ground(s, 0), gw.T_BC[static_cast<std::size_t>(m)]);  // the month's surface
        EXPECT_EQ(gw.temp_ground(s, gw.nz + 1), 9.0);                           // the mean below
    }
    // The wave is damped with depth: the top layer swings more than the lowest.
    const double top_swing = std::fabs(gw.temp_ground(9, 1) - gw.temp_ground(3, 1));
    const double low_swing = std::fabs(gw.temp_ground(9, gw.nz) - gw.temp_ground(3, gw.nz));
    EXPECT_GT(top_swing, 5 * low_swing);
    // Every column, borders included, starts with the profile after the first step.
    for (int k = 0; k <= gw.nz + 1; ++k)
        for (int c = 0; c <= gw.ncol + 1; ++c) ASSERT_EQ(gw.temp_xz(c, k), gw.temp_ground(1, k));
    // The returned water: the change plus the filter layers' mean (layers 8..15) at the month's last step.
    for (int m = 1; m <= gw.mon; ++m) {
        double sum = 0.0;
        for (int k = 8; k <= 15; ++k) sum += gw.temp_ground(m * 3, k);
        EXPECT_DOUBLE_EQ(gw.TEB[static_cast<std::size_t>(m)], teb_in[m] + sum / 8);
    }
    EXPECT_EQ(gw.T_BC_now, 9.0);  // the last month's surface
}

TEST(ground_temperature, open_bottom_lets_the_lowest_layer_drift_to_the_mean_surface_temperature) {
    // The ground starts at 20 °C under a 20 °C surface; the row below the section is held at
    // a mean of 12 °C. Only an open bottom (BCST = 1) lets that reach the lowest layer.
    for (const int bcst : {0, 1}) {
        ModelRecord r;
        r.gw.BCST = bcst;
        modeltest::set_series(r.gw, {8e-4, 8e-4, 0.0, 8e-4}, {0, 0, 0, 0}, {20, 20, 20, 20});
        r.gw.T_BCm = 12.0;
        r.gw.T_BC_now = 20.0;
        build_grid(r);
        ground_temperature(r.gw, r.gw, r.gw);
        const double lowest = r.gw.temp_ground(r.gw.nstep_year, r.gw.nz);
        if (bcst == 1)
            EXPECT_LT(lowest, 19.0);
        else
            EXPECT_EQ(lowest, 20.0);
    }
}

TEST(ground_temperature, without_spin_up_the_recorded_year_starts_from_the_mean) {
    ModelRecord r;
    r.gw.year = 0;
    build_grid(r);
    ground_temperature(r.gw, r.gw, r.gw);
    // After one step from the uniform 9 °C the deep layers have hardly felt the 2 °C surface.
    EXPECT_NEAR(r.gw.temp_ground(1, r.gw.nz), 9.0, 1e-3);
    EXPECT_LT(r.gw.temp_ground(1, 1), 8.0);
}
