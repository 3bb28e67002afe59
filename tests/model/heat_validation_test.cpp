// The consistent form against independent references where the heat capacity changes: a
// constant weak well's heat budget, the seasonal wave through an unsaturated zone over saturated
// ground, and a thermal front without conduction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/heat_budget.hpp"
#include "model/physics_cases.hpp"
#include "model/transport_step.hpp"

namespace {

using physics::Site;

std::size_t sz(int n) { return static_cast<std::size_t>(n); }

// A constant weak well (10⁻⁶ m³/s, 5 K warmer) in uniform flow, the water table 30 m deep, no
// sideways loss, insulated bottom, two years.
Site weak_well(bool one_capacity) {
    Site s;
    s.mode = Conduction::consistent;
    physics::example_materials(s);
    if (one_capacity) s.cvs = s.cvw = 2.5e6;
    s.gdz = 1.0;
    s.step = 5;
    s.year = 1;
    s.nc_y = 2;
    s.A = 30.0;
    s.H = 4.0;
    s.nst = 10.0;
    s.bcst = 0;
    s.kf = 1e-3;
    s.j = 2e-3;
    s.qb = 1e-6;
    s.teb = 5.0;
    physics::constant_surface(s, 10.0);
    return s;
}

// The budget summed over every month of the run.
BudgetTerms whole_run(const Site& site) {
    BudgetTerms sum;
    auto g = physics::build(site, true);
    EXPECT_NE(g, nullptr);
    if (g == nullptr) return sum;
    Gw& gw = *g;
    TransportWork work;
    work.budget.on = true;
    EXPECT_TRUE(prepare_transport(gw, gw, gw.opt.threads, work).ok());
    for (int iy = 1; iy <= gw.year + 1; ++iy) {
        gw.istep = 0;
        for (int im = 1; im <= gw.mon; ++im) {
            gw.T_BC_now = gw.T_BC[sz(im)];
            for (int st = 1; st <= gw.step; ++st) EXPECT_TRUE(transport_step(gw, gw, gw, work, im));
            sum.add(work.budget.month[sz(im)]);
        }
    }
    return sum;
}

}  // namespace

TEST(weak_well_budget, the_section_stores_the_heat_the_water_brings) {
    for (const bool one_capacity : {false, true}) {
        const BudgetTerms t = whole_run(weak_well(one_capacity));
        ASSERT_GT(t.well, 0.0);
        EXPECT_NEAR(t.storage / t.well, 1.0, 0.015) << (one_capacity ? "one heat capacity" : "example's materials");
        EXPECT_LT(std::fabs(t.discrepancy_percent()), 1e-6);
    }
}

TEST(two_layer_wave, the_exact_solution_is_the_half_space_when_both_layers_are_alike) {
    const double kappa = 2.0 / 2.5e6;
    const double d = physics::damping_depth(kappa);
    for (const double z : {1.0, 4.0, 6.0})
        EXPECT_NEAR(physics::two_layer_amplitude(z, 4.0, 2.0, 2.5e6, 2.0, 2.5e6), std::exp(-z / d), 1e-12);
}

TEST(two_layer_wave, consistent_form_converges_to_the_exact_wave_below_the_water_table) {
    // The unsaturated zone (λ 0.5, C = cvs) over saturated ground of the example's materials,
    // the water table at 4 m.
    Site s;
    s.mode = Conduction::consistent;
    physics::example_materials(s);
    s.A = 4.0;
    s.H = 4.0;
    s.nst = 20.0;
    s.bcst = 0;
    s.step = 3;
    physics::sinusoidal_surface(s, 10.0, 8.0);
    const double lam_sat = s.ne * s.lamb_W + (1 - s.ne) * s.lamb_H;
    const double c_sat = s.ne * s.cvw + (1 - s.ne) * s.cvs;
    std::vector<double> worst;
    for (const double gdz : {0.5, 0.25}) {
        s.gdz = gdz;
        const auto gw = physics::build(s, false);
        ASSERT_NE(gw, nullptr);
        const auto points = physics::wave_response(*gw);
        double e = 0.0;
        for (const double z : {6.0, 8.0}) {
            const double exact = physics::two_layer_amplitude(z, s.A, s.lamb_A, s.cvs, lam_sat, c_sat);
            e = std::fmax(e, std::fabs(physics::amplitude_at(points, z) / exact - 1.0));
        }
        worst.push_back(e);
    }
    EXPECT_LT(worst[1], worst[0]);
    EXPECT_LT(worst[1], 0.06);
}

namespace {

// Ogata & Banks (1961), USGS Prof. Paper 411-A, eq. 8: a step of concentration 1 entering a
// semi-infinite column at x = 0 from time 0, velocity v and dispersion D:
//   c/c0 = ½·[erfc((x − v·t)/(2√(D·t))) + exp(v·x/D)·erfc((x + v·t)/(2√(D·t)))].
double ogata_banks(double x, double t, double v, double D) {
    const double s = 2.0 * std::sqrt(D * t);
    const double second = std::exp(v * x / D) * std::erfc((x + v * t) / s);
    return 0.5 * (std::erfc((x - v * t) / s) + (std::isfinite(second) ? second : 0.0));
}

}  // namespace

TEST(thermal_front, without_conduction_follows_ogata_banks_with_the_schemes_own_dispersion) {
    // All conductivities 0: the front only moves with the water's shift. Each step the water's
    // share a = ne·Cw / C of a cell's heat moves one column of width d on: an upwind step, so the
    // front travels a·d per step (the water's speed, retarded by the heat the solid takes up) and
    // spreads with the upwind scheme's own dispersion D = a·(1 − a)·d² / (2·Δt).
    Site s;
    s.mode = Conduction::consistent;
    physics::example_materials(s);
    s.lambda = 0.0;
    s.lamb_A = s.lamb_H = s.lamb_W = 0.0;
    s.gdz = 1.0;
    s.step = 5;
    s.year = 0;
    s.nc_y = 2;
    s.A = 2.0;
    s.H = 2.0;
    s.nst = 2.0;
    s.bcst = 0;
    s.kf = 1e-3;
    s.j = 2e-3;
    s.qb = 1e-9;  // a well too weak to move the water itself
    s.teb = 5.0;
    physics::constant_surface(s, 10.0);
    auto g = physics::build(s, true);
    ASSERT_NE(g, nullptr);
    Gw& gw = *g;
    ASSERT_EQ(gw.ncol_up, 0);
    physics::run_transport(gw, false);

    const double dt = 31536000.0 / 12 / s.step;
    const double d = s.kf * s.j * dt / s.ne;
    const double a = s.ne * s.cvw / gw.cv;
    const double t = 31536000.0;  // one year of steps
    const double v = a * d / dt;
    const double D = a * (1 - a) * d * d / (2 * dt);
    const double* xs = step_centres(gw, gw.istep);
    const double* dx = step_widths(gw, gw.istep);
    double worst = 0.0;
    int compared = 0;
    for (int c = 1; c <= gw.ncol; ++c) {
        // The upwind scheme's node i is the downstream face of column i (the well's water is
        // node 0, at the well).
        const double x_node = xs[c] + 0.5 * std::fabs(dx[c]);
        const double model = (gw.temp_xz(c, gw.nzA + 1) - gw.temp_ground(gw.istep, gw.nzA + 1)) / s.teb;
        const double exact = ogata_banks(x_node, t, v, D);
        worst = std::fmax(worst, std::fabs(model - exact));
        ++compared;
    }
    EXPECT_GT(compared, 50);
    EXPECT_LT(worst, 0.03);
}
