#include "model/plan_coupling.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "model/physics_cases.hpp"

namespace {

// A homogeneous site (conductivity 2 W/(m·K), 2.5 MJ/(m³·K)) with 1 m layers: 4 m above the
// filter section, 4 m of filter section, 14 m below with an insulated bottom, a well pumping all
// year. After 30 years the ground below the filter section has taken the filter's change and
// passes no more heat; the layers above conduct it to the surface (change 0) through the 4 m
// above plus half the top filter layer (Fourier's law, layers in series): the rate is
// (1 / (4 m / lambda + 0.5 m / lambda)) / (C · 4 m).
physics::Site pumping_site(double change) {
    physics::Site s;
    s.mode = Conduction::consistent;
    s.gdz = 1.0;
    s.A = 4.0;
    s.H = 4.0;
    s.nst = 14.0;
    s.bcst = 0;
    s.year = 30;
    s.qb = 1e-4;
    s.teb = change;
    physics::constant_surface(s, 10.0);
    return s;
}

TEST(PlanCoupling, ExchangeRateOfASteadyColumnIsTheConductanceToTheSurface) {
    const auto gw = physics::build(pumping_site(5.0), false);
    ASSERT_NE(gw, nullptr);
    const std::vector<double> rates = filter_exchange_rates(*gw, *gw);
    const double expected = (1.0 / (4.0 / 2.0 + 0.5 / 2.0)) / (2.5e6 * 4.0);
    for (int m = 1; m <= 12; ++m) EXPECT_NEAR(rates[static_cast<std::size_t>(m)], expected, 0.02 * expected) << m;
}

TEST(PlanCoupling, WarmAndColdCalendarsGetTheSameRates) {
    const auto warm = physics::build(pumping_site(5.0), false);
    const auto cold = physics::build(pumping_site(-5.0), false);
    ASSERT_NE(warm, nullptr);
    ASSERT_NE(cold, nullptr);
    // A calendar with idle months, where the filter layers are left to themselves.
    for (Gw* gw : {warm.get(), cold.get()})
        for (int m = 6; m <= 8; ++m) gw->QB[static_cast<std::size_t>(m)] = 0.0;
    const std::vector<double> a = filter_exchange_rates(*warm, *warm);
    const std::vector<double> b = filter_exchange_rates(*cold, *cold);
    EXPECT_EQ(a, b);
    EXPECT_GT(a[7], 0.0);
    // No change, no heat held: no rate.
    const auto none = physics::build(pumping_site(0.0), false);
    for (const double r : filter_exchange_rates(*none, *none)) EXPECT_EQ(r, 0.0);
}

}  // namespace
