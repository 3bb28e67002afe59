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
    EXPECT_TRUE(column_geometry(gw).ok());
    TransportWork work;
    work.budget.on = true;
    EXPECT_TRUE(prepare_transport(gw, work).ok());
    for (int iy = 1; iy <= gw.year + 1; ++iy) {
        gw.istep = 0;
        double before = anomaly_heat(gw, 0);
        for (int im = 1; im <= gw.mon; ++im) {
            gw.T_BC_now = gw.T_BC[sz(im)];
            for (int st = 1; st <= gw.step; ++st) EXPECT_TRUE(transport_step(gw, work, im));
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
    // The well brings cold in its pumping months only; the plume loses it sideways.
    EXPECT_LT(r.months[0].well, 0.0);
    EXPECT_EQ(r.months[6].well, 0.0);
    EXPECT_GT(r.months[0].lateral, 0.0);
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
        ASSERT_TRUE(prepare_transport(*g, work).ok());
        for (int im = 1; im <= g->mon; ++im) {
            g->T_BC_now = g->T_BC[sz(im)];
            for (int st = 1; st <= g->step; ++st) ASSERT_TRUE(transport_step(*g, work, im));
        }
        fields.push_back(g->temp_xz.data);
    }
    EXPECT_TRUE(fields[0] == fields[1]);
}
