#include "model/heat_budget.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/column_geometry.hpp"
#include "model/physics_cases.hpp"
#include "model/transport_step.hpp"

namespace {

std::size_t sz(int n) { return static_cast<std::size_t>(n); }

// The heat of the anomaly summed here on its own: the heat capacity from the zone of each layer
// (solid alone above the water table, the aquifer's bulk value below it), times the cell's
// width and thickness, times its deviation from the undisturbed temperature of step s.
double anomaly_heat(const Gw& gw, int s) {
    const double* dx = step_widths(gw, s);
    double sum = 0.0;
    for (int k = 1; k <= gw.nz; ++k) {
        const double C = k <= gw.nzA - gw.nzpu ? gw.cvs : gw.ne * gw.cvw + (1 - gw.ne) * gw.cvs;
        for (int c = 1; c <= gw.ncol; ++c)
            sum += C * std::fabs(dx[c]) * gw.dz[sz(k)] * (gw.temp_xz(c, k) - gw.temp_ground(s, k));
    }
    return sum;
}

// A heating well (4 K colder water) with a seasonal calendar of rates, idle in two months, under
// a seasonal surface, with the example's materials and sideways loss: every term of the budget
// has something to count.
physics::Site busy_site(Conduction mode) {
    physics::Site s;
    s.mode = mode;
    physics::example_materials(s);
    s.alfa = 0.0174533;
    s.gdz = 0.5;
    s.step = 3;
    s.year = 1;
    s.nc_y = 2;
    s.A = 2.2;
    s.H = 3.3;
    s.nst = 3.0;
    s.bcst = 1;
    s.kf = 1e-3;
    s.j = 2e-3;
    s.qb = 4e-4;
    s.teb = -4.0;
    physics::sinusoidal_surface(s, 10.0, 8.0);
    return s;
}

struct MonthCheck {
    std::vector<BudgetTerms> months;
    std::vector<double> summed;  // change of anomaly_heat over each month
};

// Runs the site for year + 1 years with the budget on, idling the well in months 7 and 8, and
// keeps the final year's budget and the separately summed storage changes.
MonthCheck run_months(const physics::Site& site) {
    MonthCheck out;
    auto g = physics::build(site, false);
    EXPECT_NE(g, nullptr);
    if (g == nullptr) return out;
    Gw& gw = *g;
    gw.QB[7] = gw.QB[8] = 0.0;
    EXPECT_TRUE(column_geometry(gw, gw).ok());
    TransportWork work;
    work.budget.on = true;
    EXPECT_TRUE(prepare_transport(gw, gw, gw.opt.threads, work).ok());
    for (int iy = 1; iy <= gw.year + 1; ++iy) {
        gw.istep = 0;
        double before = anomaly_heat(gw, 0);
        for (int im = 1; im <= gw.mon; ++im) {
            gw.T_BC_now = gw.T_BC[sz(im)];
            for (int st = 1; st <= gw.step; ++st) EXPECT_TRUE(transport_step(gw, gw, gw, work, im));
            const double now = anomaly_heat(gw, gw.istep);
            if (iy == gw.year + 1) out.summed.push_back(now - before);
            before = now;
        }
    }
    out.months.assign(work.budget.month.begin() + 1, work.budget.month.end());
    return out;
}

}  // namespace

TEST(budget_terms, discrepancy_is_in_less_out_less_stored_over_the_mean_of_in_and_out) {
    const struct {
        BudgetTerms t;
        double in, out, percent;
    } cases[] = {
        {{10, 8, -1, 0, 0, -1, 0}, 10, 2, 0.0},                 // closes
        {{10, 7, -1, 0, 0, -1, 0}, 10, 2, 100.0 * 1 / 6},       // one unit stored too little
        {{0, -3, 0, -2, -1, 0, 0}, 0, 3, 0.0},                  // only losses
        {{4, 3, 0, 0, 0, 0, 0.5}, 4.5, 0, 100.0 * 1.5 / 2.25},  // a layout change makes heat
        {{0, 0, 0, 0, 0, 0, 0}, 0, 0, 0.0},                     // nothing flowed
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.t.in(), c.in);
        EXPECT_DOUBLE_EQ(c.t.out(), c.out);
        EXPECT_NEAR(c.t.discrepancy_percent(), c.percent, 1e-12);
    }
}

TEST(heat_budget, consistent_form_stores_what_its_fluxes_bring_in_every_month) {
    const MonthCheck r = run_months(busy_site(Conduction::consistent));
    ASSERT_EQ(r.months.size(), 12u);
    for (std::size_t m = 0; m < 12; ++m) {
        const BudgetTerms& t = r.months[m];
        // The storage term is the separately summed C·ΔT·volume.
        EXPECT_NEAR(t.storage, r.summed[m], 1e-9 * (t.in() + t.out())) << "month " << m + 1;
        // And the fluxes account for it.
        EXPECT_LT(std::fabs(t.discrepancy_percent()), 1e-6) << "month " << m + 1;
        EXPECT_GT(t.in() + t.out(), 1e6) << "month " << m + 1;
    }
    // The well brings cold in its pumping months only; the strip exchanges heat sideways (the
    // plume's mixing, and the well's water fanning out beyond its share of the band).
    EXPECT_LT(r.months[0].well, 0.0);
    EXPECT_EQ(r.months[6].well, 0.0);
    EXPECT_NE(r.months[0].lateral, 0.0);
    EXPECT_NE(r.months[0].surface, 0.0);
    EXPECT_NE(r.months[0].bottom, 0.0);
}

TEST(heat_budget, established_form_shows_its_own_discrepancy) {
    // Conduction that divides by the pair's size only does not keep heat where sizes or heat
    // capacities differ: the storage is still the summed one, the fluxes do not close it.
    const MonthCheck r = run_months(busy_site(Conduction::specified));
    ASSERT_EQ(r.months.size(), 12u);
    double worst = 0.0;
    for (std::size_t m = 0; m < 12; ++m) {
        EXPECT_NEAR(r.months[m].storage, r.summed[m], 1e-9 * (r.months[m].in() + r.months[m].out()));
        worst = std::fmax(worst, std::fabs(r.months[m].discrepancy_percent()));
    }
    EXPECT_GT(worst, 1.0);
}

TEST(heat_budget, watching_the_established_form_leaves_its_results_bit_for_bit) {
    physics::Site s = busy_site(Conduction::specified);
    s.year = 0;
    std::vector<std::vector<double>> fields;
    for (const bool on : {false, true}) {
        auto g = physics::build(s, true);
        ASSERT_NE(g, nullptr);
        TransportWork work;
        work.budget.on = on;
        ASSERT_TRUE(prepare_transport(*g, *g, g->opt.threads, work).ok());
        for (int im = 1; im <= g->mon; ++im) {
            g->T_BC_now = g->T_BC[sz(im)];
            for (int st = 1; st <= g->step; ++st) ASSERT_TRUE(transport_step(*g, *g, *g, work, im));
        }
        fields.push_back(g->temp_xz.data);
    }
    EXPECT_TRUE(fields[0] == fields[1]);
}

namespace {

// The final year's budget summed over its months.
BudgetTerms year_of(const std::vector<BudgetTerms>& months) {
    BudgetTerms y;
    for (const BudgetTerms& m : months) y.add(m);
    return y;
}

}  // namespace

TEST(heat_budget, well_term_is_the_heat_returned_per_metre_of_the_mean_band) {
    // Constant surface temperature: the undisturbed ground is at it everywhere, so the water's
    // change against it is the input's. Ten months of pumping at qb, 4 K colder.
    for (const Conduction mode : {Conduction::consistent, Conduction::specified}) {
        physics::Site s = busy_site(mode);
        physics::constant_surface(s, 10.0);
        auto g = physics::build(s, false);
        ASSERT_NE(g, nullptr);
        const double by_hand = s.cvw * s.qb * s.teb * (10.0 * 31536000.0 / 12.0) / g->Bmean;
        const BudgetTerms y = year_of(run_months(s).months);
        EXPECT_NEAR(y.well / by_hand, 1.0, 1e-9) << (mode == Conduction::consistent ? "consistent" : "specified");
    }
}

TEST(heat_budget, no_term_follows_the_water_that_enters_beside_the_well_as_the_step_shortens) {
    // The water entering the column next to the well per metre of the section grows as the root
    // of the step's length (the well's radial flow converges on the centre line); no term may
    // follow it. This short section's own solution moves by a few per cent of the returned heat
    // with the step (its bottom exchanges heat), so the bound here is 5 %; the example's terms
    // hold 1 % (tests/run/heat_budget_run_test.cpp).
    std::vector<BudgetTerms> years;
    for (const int step : {10, 40}) {
        physics::Site s = busy_site(Conduction::consistent);
        s.step = step;
        years.push_back(year_of(run_months(s).months));
    }
    const BudgetTerms& a = years[0];
    const BudgetTerms& b = years[1];
    const double scale = std::fabs(b.well);
    ASSERT_GT(scale, 0.0);
    EXPECT_NEAR(a.well / b.well, 1.0, 1e-3);
    const struct {
        const char* name;
        double x, y;
    } terms[] = {{"storage", a.storage, b.storage}, {"surface", a.surface, b.surface},  {"bottom", a.bottom, b.bottom},
                 {"ends", a.ends, b.ends},          {"sideways", a.lateral, b.lateral}, {"layout", a.layout, b.layout}};
    for (const auto& t : terms) EXPECT_LT(std::fabs(t.x - t.y), 0.05 * scale) << t.name;
}

namespace {

// The established form's held well columns over the final year: what they add, as a share of
// the heat the well returned. A weak constant well 5 K warmer in a fast regional flow, so that
// every column has the regional width kf·j·dt/ne: 13 m at 10 steps a month, 2.6 m at 50.
double well_column_share(int step) {
    physics::Site s;
    physics::example_materials(s);
    s.gdz = 0.5;
    s.A = 10.0;
    s.H = 1.0;
    s.nst = 10.0;
    s.bcst = 0;
    s.step = step;
    s.year = 1;
    s.kf = 5e-3;
    s.j = 2e-3;
    s.qb = 1e-6;
    s.teb = 5.0;
    physics::constant_surface(s, 10.0);
    auto g = physics::build(s, true);
    EXPECT_NE(g, nullptr);
    if (g == nullptr) return 0.0;
    Gw& gw = *g;
    TransportWork work;
    EXPECT_TRUE(prepare_transport(gw, gw, gw.opt.threads, work).ok());
    for (int iy = 1; iy <= gw.year + 1; ++iy) {
        gw.istep = 0;
        for (int im = 1; im <= gw.mon; ++im) {
            gw.T_BC_now = gw.T_BC[sz(im)];
            for (int st = 1; st <= gw.step; ++st) EXPECT_TRUE(transport_step(gw, gw, gw, work, im));
        }
    }
    double made = 0.0, returned = 0.0;
    for (int m = 1; m <= gw.mon; ++m) {
        made += work.well_columns.made[sz(m)];
        returned += work.well_columns.returned[sz(m)];
    }
    // The returned heat is Cw·Q·ΔT·t over the band Bmean = Q/(kf·j·H).
    EXPECT_NEAR(returned / (s.cvw * s.qb * s.teb * 31536000.0 / gw.Bmean), 1.0, 1e-9);
    return made / returned;
}

}  // namespace

TEST(well_column_tally, held_well_columns_add_heat_that_shrinks_with_the_column_width) {
    const double wide = well_column_share(10);
    const double narrow = well_column_share(50);
    EXPECT_GT(wide, 0.02);
    EXPECT_GT(narrow, 0.0);
    EXPECT_LT(narrow, wide / 3);
}
