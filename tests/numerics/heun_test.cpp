#include "numerics/heun.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Records the time of every evaluation of a right-hand side.
struct Recorder {
    std::vector<double> times;
};

}  // namespace

TEST(integrate_adaptive, zero_derivative_doubles_the_step_until_the_clipped_last_one) {
    HeunScratch s;
    Recorder rec;
    double y[2] = {0.0, 3.25};
    const auto rhs = [&rec](double t, const double*, double* dydt) {
        rec.times.push_back(t);
        dydt[1] = 0.0;
    };
    EXPECT_EQ(integrate_adaptive(s, 1, 100.0, 0.0, y, 1e-3, 1.0, 1e-6, rhs), 0);
    EXPECT_EQ(y[1], 3.25);
    // Per step: the driver at the start, k1 at the start, k2 at the end of the trial step.
    // Steps of 1, 2, 4, ..., 32 s, then 64 s clipped to (100 - 63) + 1e-20.
    const std::vector<double> starts = {0, 1, 3, 7, 15, 31, 63};
    ASSERT_EQ(rec.times.size(), 3 * starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(rec.times[3 * i], starts[i]);
        EXPECT_EQ(rec.times[3 * i + 1], starts[i]);
    }
    EXPECT_EQ(rec.times[3 * 5 + 2], 31.0 + 32.0);
    EXPECT_EQ(rec.times.back(), 63.0 + ((100.0 - 63.0) + 1e-20));
}

TEST(integrate_adaptive, constant_derivative_is_integrated_exactly) {
    HeunScratch s;
    double y[3] = {0.0, 1.0, -2.0};
    const auto rhs = [](double, const double*, double* dydt) {
        dydt[1] = 0.5;
        dydt[2] = -0.25;
    };
    EXPECT_EQ(integrate_adaptive(s, 2, 10.0, 0.0, y, 1e-6, 0.3, 1e-6, rhs), 0);
    EXPECT_NEAR(y[1], 1.0 + 0.5 * 10.0, 1e-12);
    EXPECT_NEAR(y[2], -2.0 - 0.25 * 10.0, 1e-12);
}

TEST(integrate_adaptive, first_step_longer_than_the_interval_is_clipped) {
    HeunScratch s;
    Recorder rec;
    double y[2] = {0.0, 1.0};
    const auto rhs = [&rec](double t, const double*, double* dydt) {
        rec.times.push_back(t);
        dydt[1] = 2.0;
    };
    integrate_adaptive(s, 1, 5.0, 0.0, y, 1e-3, 50.0, 1e-6, rhs);
    ASSERT_EQ(rec.times.size(), 3u);  // one step
    EXPECT_EQ(rec.times[2], 5.0 + 1e-20);
    EXPECT_NEAR(y[1], 11.0, 1e-12);
}

TEST(integrate_adaptive, failing_step_is_halved_and_re_evaluated_from_the_start) {
    HeunScratch s;
    Recorder rec;
    double y[2] = {0.0, 1.0};
    // dy/dt = t²: the error of a step of length h from 0 is h³/2 against a scale of about 1.
    const auto rhs = [&rec](double t, const double*, double* dydt) {
        rec.times.push_back(t);
        dydt[1] = t * t;
    };
    EXPECT_EQ(integrate_adaptive(s, 1, 1.0, 0.0, y, 0.2, 1.0, 1e-6, rhs), 0);
    // Driver (0), k1 (0), predictor at 1 fails (error 0.5); k1 again (0), predictor at 0.5
    // (error 0.0625) accepted.
    ASSERT_GE(rec.times.size(), 5u);
    const std::vector<double> first = {0.0, 0.0, 1.0, 0.0, 0.5};
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(rec.times[i], first[i]) << i;
    EXPECT_NEAR(y[1], 1.0 + 1.0 / 3.0, 0.05);
}

TEST(integrate_adaptive, steps_below_the_smallest_step_are_kept_and_counted) {
    HeunScratch s;
    double y[2] = {0.0, 1.0};
    const auto rhs = [](double, const double* v, double* dydt) { dydt[1] = -50.0 * v[1]; };
    // h_min above half of every step: each of the three 1 s steps is accepted with its large
    // error and counted once; the step is not grown after a warning.
    EXPECT_EQ(integrate_adaptive(s, 1, 3.0, 0.0, y, 1e-3, 1.0, 0.6, rhs), 3);
    EXPECT_TRUE(std::isfinite(y[1]));
}

TEST(integrate_adaptive, unknowns_with_undefined_error_do_not_count) {
    HeunScratch s;
    Recorder rec;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double y[3] = {0.0, 1.0, 0.0};
    // Unknown 2 has an undefined derivative; unknown 1 a derivative that would fail eps.
    const auto rhs = [&rec, nan](double t, const double*, double* dydt) {
        rec.times.push_back(t);
        dydt[1] = 0.0;
        dydt[2] = nan;
    };
    EXPECT_EQ(integrate_adaptive(s, 2, 3.0, 0.0, y, 1e-3, 1.0, 1e-6, rhs), 0);
    // Accepted and doubled: steps from 0 (1 s) and 1 (2 s).
    ASSERT_EQ(rec.times.size(), 6u);
    EXPECT_EQ(rec.times[3], 1.0);
    EXPECT_EQ(y[1], 1.0);
    EXPECT_TRUE(std::isnan(y[2]));
}

TEST(integrate_adaptive, entry_zero_is_neither_read_nor_written) {
    HeunScratch s;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double y[2] = {nan, 2.0};
    const auto rhs = [](double, const double* v, double* dydt) { dydt[1] = -0.1 * v[1]; };
    integrate_adaptive(s, 1, 1.0, 0.0, y, 1e-4, 0.1, 1e-6, rhs);
    EXPECT_TRUE(std::isnan(y[0]));
    EXPECT_NEAR(y[1], 2.0 * std::exp(-0.1), 1e-4);
}
