// The conduction forms against closed-form solutions, on coarse grids that run in a fraction
// of a second. docs/validation.md shows the same comparisons on fine grids (varn-validate).
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "model/physics_cases.hpp"

using physics::Site;

namespace {

// The site of the seasonal wave: no well, λ = 2 W/(m·K) and C = 2.5e6 J/(m³·K) everywhere
// (κ = 8e-7 m²/s, damping depth 2.83 m), a sinusoidal monthly surface temperature.
Site wave_site(Conduction mode, double gdz) {
    Site s;
    s.mode = mode;
    s.gdz = gdz;
    physics::sinusoidal_surface(s, 10.0, 8.0);
    return s;
}

physics::WaveError wave_error(Conduction mode, double gdz) {
    const Site s = wave_site(mode, gdz);
    const auto gw = physics::build(s, false);
    EXPECT_NE(gw, nullptr);
    if (gw == nullptr) return {1e9, 1e9};
    return physics::wave_error(physics::wave_response(*gw), physics::damping_depth(physics::diffusivity(s)), 2.0, 8.0);
}

// The site of the Lauwerier comparison: a 1 m aquifer between 10 m of ground above and below,
// Darcy flux 1e-5 m/s, a weak well that returns water 5 K warmer all year; porosity 1, so that
// the water's shift carries the front without numerical spreading. Columns 2.6 m wide.
Site lauwerier_site(Conduction mode) {
    Site s;
    s.mode = mode;
    s.gdz = 0.5;
    s.A = 10.0;
    s.H = 1.0;
    s.nst = 10.0;
    s.bcst = 0;
    s.ne = 1.0;
    s.step = 10;
    s.year = 0;
    s.kf = 5e-3;
    s.j = 2e-3;
    s.qb = 1e-6;
    s.teb = 5.0;
    physics::constant_surface(s, 10.0);
    return s;
}

physics::Profile lauwerier_run(Conduction mode) {
    const Site s = lauwerier_site(mode);
    const auto gw = physics::build(s, true);
    EXPECT_NE(gw, nullptr);
    if (gw == nullptr) return {};
    physics::run_transport(*gw, true);
    return physics::lauwerier_profile(*gw, s);
}

}  // namespace

TEST(seasonal_wave, consistent_form_follows_the_half_space_from_2_to_8_m_at_every_thickness) {
    for (const double gdz : {0.5, 1.0, 2.0}) {
        const auto e = wave_error(Conduction::consistent, gdz);
        EXPECT_LE(e.amplitude, 0.12) << "Gdz " << gdz;
        EXPECT_LE(e.lag, 0.2) << "Gdz " << gdz;
    }
}

TEST(seasonal_wave, specified_form_follows_the_half_space_only_with_1_m_layers) {
    const auto one = wave_error(Conduction::specified, 1.0);
    EXPECT_LE(one.amplitude, 0.12);
    EXPECT_LE(one.lag, 0.2);
    for (const double gdz : {0.5, 2.0}) {
        const auto e = wave_error(Conduction::specified, gdz);
        EXPECT_GT(e.amplitude, 0.5) << "Gdz " << gdz;  // diffusivity scaled by Gdz in metres
        EXPECT_GT(e.lag, 0.5) << "Gdz " << gdz;
    }
}

TEST(lauwerier, consistent_form_follows_the_solution_near_the_well_and_in_the_tail) {
    const auto p = lauwerier_run(Conduction::consistent);
    ASSERT_FALSE(p.x.empty());
    for (const double x : {5.0, 10.0, 25.0, 50.0, 100.0})
        EXPECT_NEAR(physics::at(p.x, p.model, x), physics::at(p.x, p.exact, x), 0.06) << "x " << x;
    // Where the change falls below 1 K of the well's 5 K.
    const double exact = physics::reach(p.x, p.exact, 0.2);
    EXPECT_NEAR(physics::reach(p.x, p.model, 0.2) / exact, 1.0, 0.15);
}

TEST(lauwerier, specified_form_carries_the_change_much_farther_than_the_solution) {
    const auto p = lauwerier_run(Conduction::specified);
    ASSERT_FALSE(p.x.empty());
    EXPECT_GT(physics::reach(p.x, p.model, 0.2), 1.3 * physics::reach(p.x, p.exact, 0.2));
    EXPECT_GT(physics::at(p.x, p.model, 50.0), physics::at(p.x, p.exact, 50.0) + 0.1);
}

namespace {

// 1 K extent (filter-layer mean) of a heating well (4 K colder water, 0.5 l/s) under a seasonal surface temperature,
// at Gdz 1, 0.5 and 0.25 m with 2, 4 and 8 steps a month.
std::vector<double> refined_extents(Conduction mode) {
    std::vector<double> extents;
    for (const auto& [gdz, step] : {std::pair{1.0, 2}, std::pair{0.5, 4}, std::pair{0.25, 8}}) {
        Site s;
        s.mode = mode;
        s.gdz = gdz;
        s.step = step;
        s.A = 4.0;
        s.H = 4.0;
        s.nst = 4.0;
        s.bcst = 0;
        s.year = 1;
        s.nc_y = 2;
        s.kf = 1e-3;
        s.j = 2e-3;
        s.qb = 5e-4;
        s.teb = -4.0;
        physics::sinusoidal_surface(s, 10.0, 8.0);
        const auto gw = physics::build(s, true);
        EXPECT_NE(gw, nullptr);
        if (gw == nullptr) return {0.0, 0.0, 0.0};
        extents.push_back(physics::run_transport(*gw, true));
    }
    return extents;
}

}  // namespace

TEST(grid_convergence, consistent_extent_settles_as_layers_and_steps_are_refined) {
    // With the zones at their input depths the extent moves by well under 1 % per halving
    // (69.0, 69.4, 69.9 m); the established form's grows by tens of per cent (the next test).
    const auto L = refined_extents(Conduction::consistent);
    ASSERT_GT(L[2], 0.0);
    EXPECT_LT(std::fabs(L[1] - L[0]), 0.01 * L[2]) << L[0] << " " << L[1];
    EXPECT_LT(std::fabs(L[2] - L[1]), 0.01 * L[2]) << L[1] << " " << L[2];
}

TEST(grid_convergence, specified_extent_keeps_growing_as_layers_are_refined) {
    const auto L = refined_extents(Conduction::specified);
    EXPECT_GT(L[1], L[0]);
    EXPECT_GT(L[2] - L[1], L[1] - L[0]);
}
