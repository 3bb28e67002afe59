// The well pair: the traced streamlines against the closed forms for wells on one flow line
// and against a numerical integration of the travel time along the axis.
#include "permit/doublet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using permit::Aquifer;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The bundled example's aquifer: gravel, kf 0.00082 m/s, gradient 0.0037, 4.2 m thick.
Aquifer gravel() { return Aquifer{0.00082, 0.0037, 4.2, 0.2, 2436000.0, 4180000.0}; }

// Travel time along the axis from the return well to the extraction well a distance L
// upstream: the integral of H·ne/|W(x)| over the axis, by composite Simpson on a grid that
// crowds towards both wells (x = L·(1 - cos(pi·u))/2), independent of the tracer and of the
// closed form.
double travel_time_by_quadrature(const Aquifer& a, double Q, double L) {
    const int n = 200000;  // even
    const auto integrand = [&](double u) {
        const double s = 0.5 * L * (1.0 - std::cos(kPi * u));  // distance from the return well
        const double dsdu = 0.5 * L * kPi * std::sin(kPi * u);
        if (dsdu == 0.0) return 0.0;
        const std::complex<double> W = permit::doublet_discharge(a, Q, {-L, 0.0}, {-s, 0.0});
        return a.H * a.ne / std::fabs(W.real()) * dsdu;
    };
    double sum = integrand(0.0) + integrand(1.0);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * integrand(static_cast<double>(i) / n);
    return sum / (3.0 * n);
}

}  // namespace

TEST(doublet, the_traced_critical_rate_matches_the_closed_form_within_one_percent) {
    const Aquifer a = gravel();
    for (const double L : {10.0, 20.0, 50.0}) {
        const double closed = kPi * a.kf * a.j * a.H * L / 2.0;
        EXPECT_DOUBLE_EQ(permit::critical_rate_on_line(a, L), closed);
        EXPECT_NEAR(permit::critical_rate_traced(a, {-L, 0.0}), closed, 0.01 * closed) << L;
    }
}

TEST(doublet, breakthrough_switches_exactly_at_the_critical_rate) {
    const Aquifer a = gravel();
    const double L = 20.0;
    const double qc = permit::critical_rate_on_line(a, L);
    const permit::DoubletResult d = permit::analyse_doublet(
        a, {-L, 0.0}, {0.999 * qc, 0.99999 * qc, 1.00001 * qc, 1.001 * qc, 0.0}, {-4, -4, -4, -4, -4});
    ASSERT_EQ(d.months.size(), 5u);
    const bool expected[] = {false, false, true, true, false};
    for (int m = 0; m < 5; ++m) {
        EXPECT_EQ(d.months[m].breakthrough, expected[m]) << m;
        EXPECT_EQ(d.months[m].travel_days.has_value(), expected[m]) << m;
    }
    EXPECT_EQ(d.months[4].share, 0.0);
    EXPECT_EQ(d.months[4].change_upper_K, 0.0);
}

TEST(doublet, recirculated_share_and_travel_time_match_the_closed_forms_and_the_quadrature) {
    const Aquifer a = gravel();
    const double L = 20.0;
    const double qc = permit::critical_rate_on_line(a, L);
    for (const double rho : {1.2, 2.0, 5.0, 20.0}) {
        SCOPED_TRACE(rho);
        const double Q = rho * qc;
        const permit::Recirculation r = permit::recirculation(a, Q, {-L, 0.0});
        ASSERT_TRUE(r.breakthrough);
        const double share = permit::recirculated_share_on_line(a, Q, L);
        EXPECT_NEAR(r.share, share, 2e-3);
        const double closed = permit::travel_time_on_line(a, Q, L);
        EXPECT_NEAR(travel_time_by_quadrature(a, Q, L), closed, 1e-4 * closed);
        ASSERT_TRUE(r.time_s.has_value());
        EXPECT_NEAR(*r.time_s, closed, 2e-3 * closed);
    }
    // Without regional flow the pair recirculates everything in the limit, and the shortest
    // time tends to the doublet's pi·ne·H·L²/(3·Q).
    const double Q = 1e4 * qc;
    EXPECT_GT(permit::recirculated_share_on_line(a, Q, L), 0.98);
    EXPECT_NEAR(permit::travel_time_on_line(a, Q, L), kPi * a.ne * a.H * L * L / (3.0 * Q),
                1e-3 * kPi * a.ne * a.H * L * L / (3.0 * Q));
}

TEST(doublet, an_extraction_well_downstream_always_draws_return_water_and_one_far_across_never) {
    const Aquifer a = gravel();
    EXPECT_EQ(permit::critical_rate_traced(a, {20.0, 0.0}), 0.0);
    const permit::Recirculation down = permit::recirculation(a, 1e-5, {20.0, 0.0});
    EXPECT_TRUE(down.breakthrough);
    // The capture zone of a small well is a few metres wide: nothing reaches 50 m across.
    const permit::Recirculation across = permit::recirculation(a, 2e-4, {0.0, 50.0});
    EXPECT_FALSE(across.breakthrough);
    EXPECT_EQ(across.share, 0.0);
    // Off the flow line the critical rate lies above that of the same distance upstream.
    EXPECT_GT(permit::critical_rate_traced(a, {-14.142, 14.142}), permit::critical_rate_on_line(a, 20.0));
}

TEST(doublet, the_upper_bound_of_the_extraction_change_is_the_share_times_the_change) {
    const Aquifer a = gravel();
    const double qc = permit::critical_rate_on_line(a, 20.0);
    const permit::DoubletResult d = permit::analyse_doublet(a, {-20.0, 0.0}, {3.0 * qc}, {-4.0});
    ASSERT_EQ(d.months.size(), 1u);
    EXPECT_DOUBLE_EQ(d.months[0].change_upper_K, -4.0 * d.months[0].share);
    EXPECT_NEAR(*d.months[0].thermal_days / *d.months[0].travel_days, 2436000.0 / (0.2 * 4180000.0), 1e-9);
}

TEST(doublet, under_heat_pump_feedback_the_extraction_change_is_f_dt_over_one_less_f) {
    // The heat pump returns the extracted water dT colder: at steady recirculation the extracted
    // water is f parts returned water and 1 - f undisturbed, T_e = f·(T_e + dT) + (1 - f)·T0.
    const struct {
        double f, dT, expected;
    } cases[] = {
        {0.0, -4.0, 0.0},                    // nothing recirculates
        {0.2191246444, -4.0, -1.122456448},  // the README's January: 1.12 K, not 0.88 K
        {0.5, 3.0, 3.0},                     // half returned: the change doubles the share's
        {0.9, -1.0, -9.0},
    };
    for (const auto& c : cases) {
        const double fb = permit::feedback_change(c.f, c.dT);
        EXPECT_NEAR(fb, c.expected, 1e-8) << c.f;
        // The balance it solves, and never below the figure tied to the groundwater.
        EXPECT_NEAR(fb, c.f * (fb + c.dT), 1e-9) << c.f;
        EXPECT_GE(std::fabs(fb), std::fabs(c.f * c.dT)) << c.f;
    }
    // All extracted water returned: no steady state, the drift has no bound.
    EXPECT_TRUE(std::isinf(permit::feedback_change(1.0, -4.0)));
    EXPECT_LT(permit::feedback_change(1.0, -4.0), 0.0);
    const Aquifer a = gravel();
    const double qc = permit::critical_rate_on_line(a, 20.0);
    const permit::DoubletResult d = permit::analyse_doublet(a, {-20.0, 0.0}, {3.0 * qc, 0.0}, {-4.0, 0.0});
    EXPECT_DOUBLE_EQ(d.months[0].change_feedback_K, permit::feedback_change(d.months[0].share, -4.0));
    EXPECT_EQ(d.months[1].change_feedback_K, 0.0);
    EXPECT_FALSE(std::signbit(d.months[1].change_feedback_K));
}

// Beside the flow line the fan of returned water just above the critical rate is far narrower
// than the launch spacing and does not hold the launch towards the extraction well; a few
// centimetres off the line the critical rate is still the closed form's (to far below 0.01 %).
TEST(doublet, a_well_just_beside_the_flow_line_breaks_through_at_the_closed_form_rate) {
    const Aquifer a = gravel();
    const double L = 20.0;
    const double qc = permit::critical_rate_on_line(a, L);
    for (const double across : {0.01, 0.1}) {
        SCOPED_TRACE(across);
        EXPECT_NEAR(permit::critical_rate_traced(a, {-L, across}), qc, 0.005 * qc);
        const permit::Recirculation r = permit::recirculation(a, 1.01 * qc, {-L, across});
        EXPECT_TRUE(r.breakthrough);
        EXPECT_NEAR(r.share, permit::recirculated_share_on_line(a, 1.01 * qc, L), 2e-4);
        ASSERT_TRUE(r.time_s.has_value());
        EXPECT_NEAR(*r.time_s, permit::travel_time_on_line(a, 1.01 * qc, L),
                    0.02 * permit::travel_time_on_line(a, 1.01 * qc, L));
    }
}

namespace {

// The critical rate from the stagnation points alone, independent of the tracing: at the
// critical rate one streamline joins the two stagnation points, so the stream function has the
// same value at both. Its change along the straight segment between them (the principal
// argument of each logarithm's ratio is continuous there) changes sign at that rate; found by a
// scan of the rate in steps of 0.1 % of the on-line value, skipping the jumps where the square
// root's branch swaps the two points, and bisection.
double stream_change_between_stagnation_points(const Aquifer& a, double Q, std::complex<double> ze) {
    const double q0 = a.kf * a.j;
    const std::complex<double> root = std::sqrt(ze * ze + 4.0 * Q * ze / (2.0 * kPi * q0 * a.H));
    const std::complex<double> s1 = 0.5 * (ze + root), s2 = 0.5 * (ze - root);
    return (-q0 * a.H * (s2 - s1).imag() - Q / (2 * kPi) * std::arg(s2 / s1) +
            Q / (2 * kPi) * std::arg((s2 - ze) / (s1 - ze))) /
           Q;
}

double critical_rate_joining_stagnation_points(const Aquifer& a, std::complex<double> ze) {
    const double qc = permit::critical_rate_on_line(a, std::abs(ze));
    double lo = qc, f_lo = stream_change_between_stagnation_points(a, lo, ze);
    for (int k = 1; k <= 2000; ++k) {
        const double hi = qc * (1.0 + 0.001 * k);
        const double f_hi = stream_change_between_stagnation_points(a, hi, ze);
        if ((f_lo > 0) != (f_hi > 0) && std::fabs(f_lo) < 0.02 && std::fabs(f_hi) < 0.02) {
            double l = lo, h = hi;
            for (int i = 0; i < 60; ++i) {
                const double m = 0.5 * (l + h);
                ((stream_change_between_stagnation_points(a, m, ze) > 0) == (f_lo > 0) ? l : h) = m;
            }
            return h;
        }
        lo = hi;
        f_lo = f_hi;
    }
    return 0.0;
}

}  // namespace

TEST(doublet, the_traced_critical_rate_is_where_a_streamline_joins_the_stagnation_points) {
    const Aquifer a = gravel();
    const double qc = permit::critical_rate_on_line(a, 20.0);
    const struct {
        std::complex<double> ze;
        double rise;  // critical rate over that of the same distance on the flow line, about
    } cases[] = {
        {{-20.0, 0.01}, 1.00029},  // beside the flow line the rise is real, linear in the offset:
        {{-20.0, 0.1}, 1.0029},    // about 0.29 % per 0.1 m
        {{-20.0, 1.0}, 1.0295},
        {{0.0, 20.0}, 1.0991},  // straight across the flow: the fan leaves on the far side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ze.imag());
        const double joined = critical_rate_joining_stagnation_points(a, c.ze);
        ASSERT_GT(joined, 0.0);
        EXPECT_NEAR(joined / qc, c.rise, 2e-4);
        EXPECT_NEAR(permit::critical_rate_traced(a, c.ze) / joined, 1.0, 1e-6);
    }
}
