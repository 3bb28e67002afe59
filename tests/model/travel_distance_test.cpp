#include "model/travel_distance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The fixed site values and porosity 0.2.
CheckedInputs aquifer() {
    CheckedInputs gw;
    gw.H = 4.2;
    gw.kf = 0.00082;
    gw.j = 0.0037;
    gw.ne = 0.2;
    return gw;
}

constexpr double kQ = 8e-4;                   // m³/s
constexpr double kDt = 31536000.0 / 12 / 10;  // a twelfth of a year in 10 steps, s

}  // namespace

TEST(travel_distance, displacement_of_a_parcel_along_the_flow_line) {
    // The stagnation point lies 9.99 m upstream; the regional flow alone moves 3.99 m.
    struct Case {
        double x0, d, tolerance;
    };
    const std::vector<Case> cases = {
        {0, 11.1, 0.05},                          // at the well: starts 1 cm downstream
        {5e-4, 11.1, 0.05},                       // within 1 mm of the well
        {-5e-4, 11.1, 0.05},                      // within 1 mm upstream: still moves downstream
        {1, 10.4, 0.05},                          // downstream closed form
        {20, 5.73, 0.005},    {-1, -10.4, 0.05},  // upstream, by substitution
        {-8, -1.51, 0.005},                       // upstream closed form
        {-9.99, -9e-4, 5e-5},                     // just inside the stagnation point
        {-10.5, 0, 0},                            // beyond it
    };
    const CheckedInputs gw = aquifer();
    for (const Case& c : cases) EXPECT_NEAR(travel_distance(gw, kQ, c.x0, kDt), c.d, c.tolerance) << c.x0;
}

TEST(travel_distance, downstream_closed_form_has_no_lower_cut_off) {
    EXPECT_NEAR(travel_distance(aquifer(), kQ, 20, 1.0), 2.3e-5, 5e-7);
}

TEST(travel_distance, first_displacement_of_at_most_1_mm_counts_as_none) {
    const CheckedInputs gw = aquifer();
    EXPECT_EQ(travel_distance(gw, kQ, 0, 0.01), 0.0);  // 0.15 mm from 1 cm downstream
    EXPECT_GT(travel_distance(gw, kQ, 0, 0.1), 0.001);
}

TEST(travel_distance, without_flow_only_the_regional_flow_moves_downstream_parcels) {
    const CheckedInputs gw = aquifer();
    const double s = ((gw.kf * gw.j) * kDt) / gw.ne;
    EXPECT_EQ(travel_distance(gw, 0, 0, kDt), 0.0);
    EXPECT_EQ(travel_distance(gw, 0, -3, kDt), 0.0);
    EXPECT_NEAR(travel_distance(gw, 0, 5, kDt), s, 1e-12);
}

TEST(travel_distance, substitution_near_the_well_ends_even_for_an_absurd_flow) {
    const CheckedInputs gw = aquifer();
    // 100 m³/s still settles: the result satisfies d = dt·v(0.01 + d/2) to 1 mm.
    const double d = travel_distance(gw, 100, 0, kDt);
    const double w0 = ((100 * 0.5) / 3.1415926535898) / gw.H;
    EXPECT_NEAR(d, (kDt / gw.ne) * (w0 / (0.01 + d / 2) + gw.kf * gw.j), 0.001);
    // 10^12 m³/s would need more than 10^10 substitutions: the bounded iteration ends with a
    // finite displacement downstream.
    const double huge = travel_distance(gw, 1e12, 0, kDt);
    EXPECT_TRUE(std::isfinite(huge));
    EXPECT_GT(huge, 1000.0);
}
