#include "numerics/heun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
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
    EXPECT_EQ(integrate_adaptive(s, 1, 100.0, 0.0, y, 1e-3, 1.0, 1e-6, rhs).warnings, 0);
    EXPECT_EQ(y[1], 3.25);
    // Per step: the start state (error scale and k1), k2 at the end of the trial step.
    // Steps of 1, 2, 4, ..., 32 s, then 64 s clipped to (100 - 63) + 1e-20.
    const std::vector<double> starts = {0, 1, 3, 7, 15, 31, 63};
    ASSERT_EQ(rec.times.size(), 2 * starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(rec.times[2 * i], starts[i]);
    EXPECT_EQ(rec.times[2 * 5 + 1], 31.0 + 32.0);
    EXPECT_EQ(rec.times.back(), 63.0 + ((100.0 - 63.0) + 1e-20));
}

TEST(integrate_adaptive, constant_derivative_is_integrated_exactly) {
    HeunScratch s;
    double y[3] = {0.0, 1.0, -2.0};
    const auto rhs = [](double, const double*, double* dydt) {
        dydt[1] = 0.5;
        dydt[2] = -0.25;
    };
    EXPECT_EQ(integrate_adaptive(s, 2, 10.0, 0.0, y, 1e-6, 0.3, 1e-6, rhs).warnings, 0);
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
    ASSERT_EQ(rec.times.size(), 2u);  // one step
    EXPECT_EQ(rec.times[1], 5.0 + 1e-20);
    EXPECT_NEAR(y[1], 11.0, 1e-12);
}

TEST(integrate_adaptive, failing_step_is_halved_and_predicted_again_from_the_start) {
    HeunScratch s;
    Recorder rec;
    double y[2] = {0.0, 1.0};
    // dy/dt = t²: the error of a step of length h from 0 is h³/2 against a scale of about 1.
    const auto rhs = [&rec](double t, const double*, double* dydt) {
        rec.times.push_back(t);
        dydt[1] = t * t;
    };
    EXPECT_EQ(integrate_adaptive(s, 1, 1.0, 0.0, y, 0.2, 1.0, 1e-6, rhs).warnings, 0);
    // Start state (0), predictor at 1 fails (error 0.5); the start derivative is kept, the
    // predictor at 0.5 (error 0.0625) is accepted.
    ASSERT_GE(rec.times.size(), 3u);
    const std::vector<double> first = {0.0, 1.0, 0.5};
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(rec.times[i], first[i]) << i;
    EXPECT_NEAR(y[1], 1.0 + 1.0 / 3.0, 0.05);
}

TEST(integrate_adaptive, steps_below_the_smallest_step_are_kept_and_counted) {
    HeunScratch s;
    double y[2] = {0.0, 1.0};
    const auto rhs = [](double, const double* v, double* dydt) { dydt[1] = -50.0 * v[1]; };
    // h_min above half of every step: each of the three 1 s steps is accepted with its large
    // error and counted once; the step is not grown after a warning.
    EXPECT_EQ(integrate_adaptive(s, 1, 3.0, 0.0, y, 1e-3, 1.0, 0.6, rhs).warnings, 3);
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
    EXPECT_EQ(integrate_adaptive(s, 2, 3.0, 0.0, y, 1e-3, 1.0, 1e-6, rhs).warnings, 0);
    // Accepted and doubled: steps from 0 (1 s) and 1 (2 s).
    ASSERT_EQ(rec.times.size(), 4u);
    EXPECT_EQ(rec.times[2], 1.0);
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

namespace {

// A stiff, nonlinear system of odd length (one unknown left over from the pairs) whose steps
// fail and halve now and then: y1' = -40·y1 + y2², y2' = sin(y1) - y2, y3' = -(y1 - y3)³.
struct CountingRhs {
    long calls = 0;
    void operator()(double, const double* y, double* dydt) {
        ++calls;
        dydt[1] = -40.0 * y[1] + y[2] * y[2];
        dydt[2] = std::sin(y[1]) - y[2];
        const double d = y[1] - y[3];
        dydt[3] = -(d * d * d);
    }
};

// The same system, offering the first trial's predictor along with the slopes.
struct PredictingRhs : CountingRhs {
    using CountingRhs::operator();
    long fused = 0;
    void operator()(double t, const double* y, double* dydt, double h, double* pred) {
        ++fused;
        (*this)(t, y, dydt);
        for (int i = 1; i <= 3; ++i) pred[i] = h * dydt[i] + y[i];
    }
};

// The same system with the predictor, also offering the corrector formed with its slopes.
struct SelfCorrectingRhs : PredictingRhs {
    long corrections = 0;
    double correct(double t, const double* y_trial, const double* k1, const double* y, const HeunCorrector& corr,
                   double* y_new) {
        ++corrections;
        double k2[4];
        (*this)(t, y_trial, k2);
        double err_max = 0.0;
        for (int i = 1; i <= 3; ++i) err_max = heun_error_max(corr.cell(k1[i], k2[i], y[i], y_new + i), err_max);
        return err_max;
    }
};

struct Integration {
    HeunOutcome outcome;
    long calls = 0;
    long fused = 0;
    long corrections = 0;
    double y[4] = {0.0, 1.5, -2.0, 3.0};
};

template <class Rhs = CountingRhs>
Integration integrate(bool reuse, double eps, double h_min, long budget = varn::kHeunTrialBudget) {
    HeunScratch s;
    s.reuse_start = reuse;
    s.trial_budget = budget;
    Integration r;
    Rhs rhs;
    r.outcome = integrate_adaptive(s, 3, 2.0, 0.0, r.y, eps, 0.5, h_min, rhs);
    r.calls = rhs.calls;
    if constexpr (std::is_base_of_v<PredictingRhs, Rhs>) r.fused = rhs.fused;
    if constexpr (std::is_same_v<Rhs, SelfCorrectingRhs>) r.corrections = rhs.corrections;
    return r;
}

}  // namespace

TEST(integrate_adaptive, reusing_the_start_evaluation_gives_the_same_bits_with_fewer_calls) {
    // Without warnings, and with a smallest step that makes some steps end in a warning.
    for (const double h_min : {1e-9, 0.05}) {
        const Integration plain = integrate(false, 1e-4, h_min);
        const Integration reused = integrate(true, 1e-4, h_min);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(reused.y[i]), std::bit_cast<std::uint64_t>(plain.y[i])) << i;
        EXPECT_EQ(reused.outcome.warnings, plain.outcome.warnings);
        EXPECT_EQ(reused.outcome.steps, plain.outcome.steps);
        EXPECT_EQ(reused.outcome.trials, plain.outcome.trials);
        EXPECT_GT(plain.outcome.trials, plain.outcome.steps);  // some steps were halved
        // Plain: the start state twice per step, every trial's predictor and a fresh k1 per
        // halving. Reused: the start state once per step and every trial's predictor.
        const long steps = plain.outcome.steps, trials = plain.outcome.trials;
        EXPECT_EQ(plain.calls, 2 * steps + trials + (trials - steps));
        EXPECT_EQ(reused.calls, steps + trials);
    }
}

TEST(integrate_adaptive, a_predictor_formed_with_the_slopes_gives_the_same_bits) {
    for (const double h_min : {1e-9, 0.05}) {
        const Integration plain = integrate(true, 1e-4, h_min);
        const Integration fused = integrate<PredictingRhs>(true, 1e-4, h_min);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fused.y[i]), std::bit_cast<std::uint64_t>(plain.y[i])) << i;
        EXPECT_EQ(fused.outcome.trials, plain.outcome.trials);
        EXPECT_EQ(fused.outcome.warnings, plain.outcome.warnings);
        // One fused evaluation per step (its start state), the plain form for every trial.
        EXPECT_EQ(fused.fused, plain.outcome.steps);
        EXPECT_EQ(fused.calls, plain.calls);
    }
}

TEST(integrate_adaptive, a_corrector_formed_with_the_slopes_gives_the_same_bits) {
    for (const double h_min : {1e-9, 0.05}) {
        const Integration plain = integrate(true, 1e-4, h_min);
        const Integration fused = integrate<SelfCorrectingRhs>(true, 1e-4, h_min);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fused.y[i]), std::bit_cast<std::uint64_t>(plain.y[i])) << i;
        EXPECT_EQ(fused.outcome.steps, plain.outcome.steps);
        EXPECT_EQ(fused.outcome.warnings, plain.outcome.warnings);
        // Every trial's corrector is formed by the right-hand side, none by the separate pass.
        EXPECT_EQ(fused.corrections, plain.outcome.trials);
        EXPECT_EQ(fused.calls, plain.calls);
    }
}

TEST(integrate_adaptive, an_interval_that_spends_its_trial_budget_is_given_up) {
    const Integration full = integrate(true, 1e-4, 1e-9);
    ASSERT_FALSE(full.outcome.budget_spent);
    ASSERT_GT(full.outcome.trials, 5);
    // The budget is spent at the sixth trial: the state reached so far is handed back.
    const Integration cut = integrate(true, 1e-4, 1e-9, 5);
    EXPECT_TRUE(cut.outcome.budget_spent);
    EXPECT_EQ(cut.outcome.trials, 5);
    EXPECT_LT(cut.outcome.steps, full.outcome.steps);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(cut.y[i]));
    EXPECT_NE(cut.y[1], full.y[1]);
    // A budget exactly as large as the interval needs is not spent.
    const Integration exact = integrate(true, 1e-4, 1e-9, full.outcome.trials);
    EXPECT_FALSE(exact.outcome.budget_spent);
    EXPECT_EQ(exact.y[1], full.y[1]);
}

namespace {

// Conduction along a row of n cells into a uniform field at `rest`, with fixed end cells, as
// the plan view's lateral profile has it; optionally only up to the front of the disturbance.
struct RowConduction {
    int n;
    double factor;
    long visited = 0;  // slopes formed
    int widest = 0;    // the most cells one evaluation visited
    void slopes(const double* y, double* dydt, int m) {
        dydt[1] = 0.0;
        for (int i = 2; i <= std::min(m, n - 1); ++i) dydt[i] = factor * (y[i + 1] + y[i - 1] - 2.0 * y[i]);
        if (m >= n) dydt[n] = 0.0;
        visited += m;
        widest = std::max(widest, m);
    }
};

struct FrontRow : RowConduction {
    SpreadingFront front;
    int live(const double* y) { return front.live(y); }
    void operator()(double, const double* y, double* dydt, int live_cells) { slopes(y, dydt, live_cells); }
};

}  // namespace

TEST(integrate_adaptive, a_spreading_front_gives_the_bits_of_the_whole_row_and_skips_the_cells_at_rest) {
    struct Case {
        double rest, span, h_min;
        bool reaches_the_end;
    };
    const Case cases[] = {
        {10.0, 50.0, 1e-9, false},   // a short spread: most of the row stays at rest
        {-3.5, 50.0, 0.2, false},    // below zero, with steps at the smallest step (warnings)
        {10.0, 5000.0, 1e-9, true},  // long enough to reach the far end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rest " << c.rest << " span " << c.span);
        const int n = 300;
        std::vector<double> start(n + 2, c.rest);
        for (int i = 0; i <= 12; ++i) start[static_cast<std::size_t>(i)] = c.rest + 4.0 - 0.3 * i;

        std::vector<double> whole = start, front = start;
        HeunScratch s1, s2;
        RowConduction plain{n, 0.3};
        const HeunOutcome a = integrate_adaptive(s1, n, c.span, 0.0, whole.data(), 1e-4, 1.0, c.h_min,
                                                 [&](double, const double* y, double* d) { plain.slopes(y, d, n); });
        FrontRow spreading{{n, 0.3}, SpreadingFront{c.rest, n}};
        const HeunOutcome b = integrate_adaptive(s2, n, c.span, 0.0, front.data(), 1e-4, 1.0, c.h_min, spreading);
        EXPECT_EQ(b.steps, a.steps);
        EXPECT_EQ(b.trials, a.trials);
        EXPECT_EQ(b.warnings, a.warnings);
        if (c.h_min > 0.1) {
            EXPECT_GT(a.warnings, 0);
        }
        for (int i = 0; i <= n + 1; ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(front[static_cast<std::size_t>(i)]),
                      std::bit_cast<std::uint64_t>(whole[static_cast<std::size_t>(i)]))
                << i;
        EXPECT_EQ(spreading.widest == n, c.reaches_the_end);
        if (!c.reaches_the_end) {
            EXPECT_LT(2 * spreading.visited, plain.visited);
        }
    }
}
