#include "model/plan_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kYear = 365.25 * 86400.0;
constexpr double kPi = 3.14159265358979323846;

// A sandy gravel aquifer 5 m thick; rates and changes the same in every month unless set.
PlanSetup setup(double q0, double rate, double change, double spacing, double upstream, double downstream,
                double half_width, int years) {
    PlanSetup s;
    s.aquifer = {5.0, q0, 2.4e6, 4.18e6, 2.4};
    const PlanGrid g = plan_grid(upstream, downstream, half_width, spacing);
    s.spacing = g.spacing;
    s.nx = g.nx;
    s.ny = g.ny;
    s.i_well = g.i_well;
    s.mon = 12;
    s.years = years;
    s.month_seconds = kYear / 12.0;
    s.rate.assign(13, rate);
    s.change.assign(13, change);
    return s;
}

// A calendar of a heating well: more water, colder in winter, idle in summer.
void seasonal(PlanSetup& s) {
    const double q[12] = {1.2e-3, 1.2e-3, 1e-3, 7e-4, 3e-4, 0, 0, 0, 2e-4, 6e-4, 1e-3, 1.2e-3};
    const double t[12] = {-4, -4, -3.5, -3, -2, 0, 0, 0, -1.5, -3, -3.5, -4};
    for (int m = 1; m <= 12; ++m) {
        s.rate[static_cast<std::size_t>(m)] = q[m - 1];
        s.change[static_cast<std::size_t>(m)] = t[m - 1];
    }
}

TEST(PlanField, WarmAndColdReturnsGiveFieldsOfOppositeSignEverywhere) {
    PlanSetup cold = setup(3e-6, 0, 0, 2.0, 30, 120, 50, 2);
    seasonal(cold);
    cold.loss_rate.assign(13, 2e-9);
    PlanSetup warm = cold;
    for (double& c : warm.change) c = -c;
    const PlanResult a = compute_plan_field(cold);
    const PlanResult b = compute_plan_field(warm);
    ASSERT_EQ(a.dT.size(), b.dT.size());
    double largest = 0.0;
    for (std::size_t k = 0; k < a.dT.size(); ++k) {
        ASSERT_EQ(a.dT[k], -b.dT[k]) << "cell " << k;
        largest = std::max(largest, std::fabs(a.dT[k]));
    }
    EXPECT_GT(largest, 1.0);  // the field is not trivially zero
}

TEST(PlanField, WithoutExtractionWellTheFieldIsMirroredAcrossTheFlow) {
    PlanSetup s = setup(3e-6, 0, 0, 2.0, 30, 120, 50, 2);
    seasonal(s);
    const PlanResult r = compute_plan_field(s);
    int checked = 0;
    for (int m = 1; m <= 12; ++m)
        for (int j = 0; j < r.ny; ++j)
            for (int i = 0; i < r.nx; ++i) {
                ASSERT_EQ(r.value(m, j, i), r.value(m, r.ny - 1 - j, i)) << m << " " << j << " " << i;
                checked += r.value(m, j, i) != 0.0;
            }
    EXPECT_GT(checked, 100);
}

// The heat the well brings is the heat held, passed down and carried out, month by month.
TEST(PlanField, HeatIsConservedWithWellsLossAndEdges) {
    struct Case {
        double q0;
        bool extraction;
        double loss;
    } cases[] = {{3e-6, false, 0.0}, {3e-6, true, 5e-9}, {1e-9, false, 1e-8}, {1e-7, true, 0.0}};
    for (const Case& c : cases) {
        PlanSetup s = setup(c.q0, 0, 0, 2.0, 40, 80, 40, 2);
        seasonal(s);
        s.extraction = c.extraction;
        s.xe = -25.0;
        s.ye = 6.0;
        if (c.loss > 0) s.loss_rate.assign(13, c.loss);
        const PlanResult r = compute_plan_field(s);
        const PlanBudget& b = r.budget;
        ASSERT_LT(b.well, 0.0);
        EXPECT_LT(std::fabs(b.discrepancy()), 1e-9 * std::fabs(b.well))
            << "q0 " << c.q0 << " well " << b.well << " extracted " << b.extracted << " edges " << b.boundary
            << " vertical " << b.vertical << " stored " << b.stored;
        if (c.loss > 0) {
            EXPECT_GT(b.vertical, 0.0);  // a cold plume takes heat from the layers
        }
        if (c.extraction) {
            EXPECT_GT(b.extracted, 0.0);  // the well takes back some cold water
        }
    }
}

// Without regional flow and conduction the returned water fills a cylinder around the well:
// radius sqrt(Q·t·Cw/(pi·C·H)) after injecting Q for a time t (the thermal radius of a well,
// e.g. Gringarten & Sauty 1975). The 0.5 K front of a 1 K change lies there.
TEST(PlanField, NoRegionalFlowSpreadsRadiallyToTheThermalRadius) {
    // The area within the front converges as the spacing shrinks.
    for (const auto& [h, tolerance] : {std::pair{1.0, 0.10}, std::pair{0.5, 0.06}}) {
        PlanSetup s = setup(0.0, 2e-4, 1.0, h, 25, 25, 25, 1);
        s.aquifer.lambda = 0.0;
        s.mon = 1;
        s.month_seconds = 30 * 86400.0;
        s.rate.assign(2, 2e-4);
        s.change.assign(2, 1.0);
        const PlanResult r = compute_plan_field(s);
        const double radius = std::sqrt(2e-4 * s.month_seconds * 4.18e6 / (kPi * 2.4e6 * 5.0));
        const double along = plan_half_width(r, 1, 0.0, 0.5, true);
        EXPECT_NEAR(along, radius, 0.05 * radius) << "spacing " << h;
        // Along the diagonal, too: the front is round, not a square of the grid.
        int inside = 0;
        for (int j = 0; j < r.ny; ++j)
            for (int i = 0; i < r.nx; ++i) inside += r.value(1, j, i) >= 0.5;
        const double area = inside * h * h;
        EXPECT_NEAR(area, kPi * radius * radius, tolerance * kPi * radius * radius) << "spacing " << h;
    }
}

// A weak well in a strong regional flow (capture width 1 m, far narrower than the conduction's spread), no loss to the layers: the steady moving line source
// (Carslaw & Jaeger 1959, section 10.7; the planar advective heat transport model of Hahnlein et
// al. 2010 without dispersion): dT = P/(2·pi·lambda·H)·exp(u·x/(2·D))·K0(u·r/(2·D)), with
// P = Cw·Q·dT_return, u = q0·Cw/C the heat's velocity and D = lambda/C.
TEST(PlanField, WeakWellInStrongFlowMatchesTheMovingLineSource) {
    const double q0 = 2e-7, Q = 1e-6, change = 10.0;
    PlanSetup s = setup(q0, Q, change, 0.5, 10, 40, 30, 6);
    const PlanResult r = compute_plan_field(s);
    const PlanAquifer& a = s.aquifer;
    const double u = q0 * a.Cw / a.C, D = a.lambda / a.C, P = a.Cw * Q * change;
    const auto exact = [&](double x, double y) {
        const double rr = std::sqrt(x * x + y * y);
        return P / (2 * kPi * a.lambda * a.H) * std::exp(u * x / (2 * D)) * std::cyl_bessel_k(0.0, u * rr / (2 * D));
    };
    // Downstream on the centre line, and across it at 10 m.
    for (const double x : {5.0, 10.0, 20.0}) {
        const int i = s.i_well + static_cast<int>(std::lround(x / s.spacing));
        const double got = r.value(12, s.ny / 2, i);
        EXPECT_NEAR(got, exact(x, 0), 0.08 * exact(x, 0)) << "x " << x;
    }
    for (const double y : {1.0, 2.0}) {
        const int i = s.i_well + static_cast<int>(std::lround(10.0 / s.spacing));
        const int j = s.ny / 2 + static_cast<int>(std::lround(y / s.spacing));
        EXPECT_NEAR(r.value(12, j, i), exact(10.0, y), 0.1 * exact(10.0, 0)) << "y " << y;
    }
}

// The discrete flow's recirculation against the closed form for wells on one flow line
// (extraction a distance L upstream): f = (2/pi)·(atan(u) - u/rho), rho = Q/Q_crit,
// u = sqrt(rho - 1), Q_crit = pi·q0·H·L/2 (Strack 1989 superposition; the well-pair check).
TEST(PlanField, RecirculatedShareMatchesTheWellPair) {
    for (const double rho : {1.5, 3.0, 8.0}) {
        const double q0 = 1e-6, L = 20.0;
        PlanSetup s = setup(q0, 0, 0, 0.5, 60, 60, 60, 1);
        s.extraction = true;
        s.xe = -L;
        s.ye = 0.0;
        const double Qc = kPi * q0 * s.aquifer.H * L / 2;
        s.rate.assign(13, rho * Qc);
        const double uu = std::sqrt(rho - 1);
        const double expected = 2 / kPi * (std::atan(uu) - uu / rho);
        EXPECT_NEAR(plan_recirculated_share(s, 1), expected, 0.02 * expected) << "rho " << rho;
    }
}

TEST(PlanField, HalfWidthIsInterpolatedBetweenCellsNotStepped) {
    PlanSetup s = setup(3e-6, 1e-3, 5.0, 2.0, 30, 120, 60, 1);
    const PlanResult r = compute_plan_field(s);
    const double w1 = plan_half_width(r, 12, 40.0, 1.0, true);
    const double w2 = plan_half_width(r, 12, 40.0, 1.5, true);
    EXPECT_GT(w1, w2);
    // Neither lands on a whole number of cells (a stepped width would).
    EXPECT_GT(std::fabs(w1 / 2.0 - std::round(w1 / 2.0)), 1e-6);
    // A cold change of the same size gives the same width.
    PlanSetup c = s;
    for (double& v : c.change) v = -v;
    EXPECT_EQ(plan_half_width(compute_plan_field(c), 12, 40.0, 1.0, false), w1);
    // The full width at least twice the half-width at one place.
    EXPECT_GE(plan_full_width(r, 12, 1.0, true), 2 * w1 - 1e-9);
}

}  // namespace
