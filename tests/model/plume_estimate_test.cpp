#include "model/plume_estimate.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/constants.hpp"

namespace {

const double kAlfa = varn::kPi / 180;  // the fixed spreading angle, 1 degree

// The estimate for a fully penetrating well with the fixed site values and a 10 degree surface.
PlumeEstimate plume(double Q, double T_start, double cvw = 4.18e6) {
    return ingerle_plume(Q, T_start, 10.0, kAlfa, 0.00082, 4.2, 0.0037, 3.4, 0.5, cvw);
}

}  // namespace

TEST(ingerle_plume, colder_and_warmer_water_give_the_same_plume) {
    for (double T_start : {6.0, 14.0}) {
        const PlumeEstimate p = plume(8e-4, T_start);
        EXPECT_EQ(p.length, 534.0) << T_start;
        EXPECT_NEAR(p.width, 81.4, 0.05) << T_start;
    }
}

TEST(ingerle_plume, start_within_one_kelvin_still_runs_one_pass) {
    const PlumeEstimate p = plume(8e-4, 10.5);
    const double B0 = ((8e-4 / 0.00082) / 4.2) / 0.0037;
    EXPECT_EQ(p.length, 1.0);
    EXPECT_EQ(p.width, B0 + 2 * std::tan(kAlfa));
}

TEST(ingerle_plume, idle_well_ends_after_one_pass) {
    // No flow: the flow per metre of width is undefined and the first comparison ends the march.
    const PlumeEstimate p = plume(0.0, 6.0);
    EXPECT_EQ(p.length, 1.0);
    EXPECT_EQ(p.width, 2 * std::tan(kAlfa));
}

TEST(ingerle_plume, well_drawing_water_ends_by_itself) {
    for (double Q : {-1e-6, -8e-4, -1.0}) {
        const PlumeEstimate p = plume(Q, 6.0);
        EXPECT_GE(p.length, 1.0) << Q;
        EXPECT_LT(p.length, 1e6) << Q;
    }
}

TEST(ingerle_plume, march_that_cannot_reach_one_kelvin_gives_up_after_1000_km) {
    // A start temperature that overflows stays infinite; with water of almost no heat capacity
    // only mixing narrows the difference, which from 1e6 K would take about 1e13 passes.
    for (const PlumeEstimate& p : {plume(8e-4, 1e307), plume(8e-4, 1e6, 1e300)}) {
        EXPECT_EQ(p.length, 1e6);
        EXPECT_NEAR(p.width, 62.78 + 2e6 * std::tan(kAlfa), 1.0);
    }
}
