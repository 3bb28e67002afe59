#pragma once
// Adaptive second-order Heun integrator (trapezoidal predictor-corrector) with an embedded
// error estimate, step halving on failure and step doubling when the error is small.
//
// The right-hand side is any callable rhs(t, y, dydt) over one-based vectors (entries
// 1..n); the integrator knows nothing of what it integrates, and a second right-hand side
// slots in as another callable. Scratch vectors live in a HeunScratch that the caller keeps
// across calls, so the step loop never allocates.
//
// Every result is the same, bit for bit, as that of the plain algorithm (one evaluation of the
// start state for the error scale, one more as k1, a fresh k1 after every halving, copies of
// the state after every step): the right-hand side is a function of the state alone, so the
// start state is evaluated once per step and kept through halvings, and the per-element
// arithmetic runs in the same order in fused loops over swapped buffers.
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/constants.hpp"

struct HeunScratch {
    std::vector<double> work, y_trial, k1, k2;
    // Trial steps (predictor-corrector passes, retries after a halving included) that one
    // interval may take before the integrator gives up on it.
    long trial_budget = varn::kHeunTrialBudget;
    // Evaluates the start state once per step and keeps it through halvings. Tests switch it
    // off to compare with the plain algorithm's three evaluations per step.
    bool reuse_start = true;

    // Makes room for n unknowns (entries 0..n); grows only, so repeated calls reuse storage.
    void ensure(int n) {
        const std::size_t m = static_cast<std::size_t>(n) + 1;
        if (work.size() >= m) return;
        for (auto* v : {&work, &y_trial, &k1, &k2}) v->assign(m, 0.0);
    }
};

struct HeunOutcome {
    int warnings = 0;           // steps accepted at the smallest step with too large an error
    bool budget_spent = false;  // the interval was given up after trial_budget trial steps
    long steps = 0;             // accepted steps
    long trials = 0;            // trial steps: one per accepted step and one per halving
};

namespace heun_detail {

inline void predict(int n, const double* y, const double* k1, double h, double* y_trial) {
    for (int i = 1; i <= n; ++i) y_trial[i] = h * k1[i] + y[i];
}

// Corrector into y_trial and the largest scaled error |err / yscal|, with the error scale
// yscal = (|y| + |h_scale·k1|) + 1e-20 formed on the way from the step h_scale before the clip
// at the interval's end (the same values on every retry of a step, so they are not stored).
// A term replaces the running maximum only when it is strictly greater, so a NaN term never
// counts; the maximum does not depend on the order in which the terms are visited, so pairs of
// unknowns run side by side, in four lanes with maxima of their own that are merged at the end.
inline double correct(int n, const double* y, const double* k1, const double* k2, double h_scale, double half_h,
                      double* y_trial) {
    int i = 1;
    double err_max = 0.0;
#if defined(__SSE2__)
    const __m128d hh = _mm_set1_pd(half_h);
    const __m128d hs = _mm_set1_pd(h_scale);
    const __m128d tiny = _mm_set1_pd(varn::kHeunTiny);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    // One pair: corrector stored, the pair's terms merged into acc.
    const auto pair = [&](int j, __m128d acc) {
        const __m128d a = _mm_loadu_pd(k1 + j);
        const __m128d b = _mm_loadu_pd(k2 + j);
        const __m128d v = _mm_loadu_pd(y + j);
        const __m128d scale =
            _mm_add_pd(_mm_add_pd(_mm_and_pd(v, magnitude), _mm_and_pd(_mm_mul_pd(hs, a), magnitude)), tiny);
        _mm_storeu_pd(y_trial + j, _mm_add_pd(_mm_mul_pd(_mm_add_pd(b, a), hh), v));
        const __m128d err = _mm_mul_pd(_mm_sub_pd(b, a), hh);
        const __m128d term = _mm_and_pd(_mm_div_pd(err, scale), magnitude);
        return _mm_max_pd(term, acc);  // term > acc ? term : acc: a NaN term keeps acc
    };
    __m128d acc0 = _mm_setzero_pd();
    __m128d acc1 = _mm_setzero_pd();
    for (; i + 3 <= n; i += 4) {
        acc0 = pair(i, acc0);
        acc1 = pair(i + 2, acc1);
    }
    if (i + 1 <= n) {
        acc0 = pair(i, acc0);
        i += 2;
    }
    // Lane maxima are NaN-free (a NaN term never enters), so any order of merging gives the same.
    const __m128d acc = _mm_max_pd(acc1, acc0);
    double lanes[2];
    _mm_storeu_pd(lanes, acc);
    err_max = lanes[1] > lanes[0] ? lanes[1] : lanes[0];
#endif
    for (; i <= n; ++i) {
        const double yscal = (std::fabs(y[i]) + std::fabs(h_scale * k1[i])) + varn::kHeunTiny;
        y_trial[i] = (k2[i] + k1[i]) * half_h + y[i];
        const double err = (k2[i] - k1[i]) * half_h;
        const double term = std::fabs(err / yscal);
        if (term > err_max) err_max = term;
    }
    return err_max;
}

}  // namespace heun_detail

// Advances y[1..n] from t0 over span. Each step starts from the error scale
// |y| + |h·f(y)| + 1e-20, is halved while its scaled error exceeds eps (down to the smallest
// step h_min, where it is accepted and counted as a warning) and doubles the next step when
// the error is below eps/4. An interval that needs more than s.trial_budget trial steps is
// given up: y then holds the state reached and budget_spent is set.
template <class Rhs>
HeunOutcome integrate_adaptive(HeunScratch& s, int n, double span, double t0, double* y, double eps, double h_init,
                               double h_min, Rhs&& rhs) {
    s.ensure(n);
    // The start state is the caller's vector itself; the first corrected state goes to a
    // scratch vector, after which the two swap roles, so y is copied back only when the last
    // state reached sits in scratch.
    double* w = y;
    double* y_trial = s.y_trial.data();
    double* k1 = s.k1.data();
    double* k2 = s.k2.data();
    const auto hand_back = [&] {
        if (w != y)
            for (int i = 1; i <= n; ++i) y[i] = w[i];
    };

    HeunOutcome out;
    double tau = 0.0;
    double h = h_init;
    do {
        const double t = t0 + tau;
        const double h_scale = h;
        if (tau + h > span) h = (span - tau) + varn::kHeunTiny;
        // A right-hand side that can form the first trial's predictor along with the slopes
        // saves the predictor's pass over the state; a retry after a halving forms its own.
        bool predicted = false;
        if constexpr (std::is_invocable_v<Rhs&, double, const double*, double*, double, double*>) {
            rhs(t, static_cast<const double*>(w), k1, h, y_trial);
            predicted = true;
        } else {
            rhs(t, static_cast<const double*>(w), k1);
        }
        if (!s.reuse_start) rhs(t, static_cast<const double*>(w), k1);

        double err_max = 0.0;
        for (;;) {
            if (out.trials == s.trial_budget) {
                out.budget_spent = true;
                hand_back();
                return out;
            }
            ++out.trials;
            if (!predicted) heun_detail::predict(n, w, k1, h, y_trial);
            predicted = false;
            rhs(t + h, static_cast<const double*>(y_trial), k2);
            err_max = heun_detail::correct(n, w, k1, k2, h_scale, 0.5 * h, y_trial);
            if (err_max <= eps) break;
            if (h_min > 0.5 * h) {
                ++out.warnings;  // accept the inaccurate step at the smallest step tried
                break;
            }
            h = 0.5 * h;
            if (!s.reuse_start) rhs(t, static_cast<const double*>(w), k1);
        }
        const double h_next = std::sqrt(eps / err_max) > 2.0 ? 2.0 * h : h;
        std::swap(w, y_trial);  // the corrected state is the next start state
        ++out.steps;
        tau = tau + h;
        h = h_next;
    } while (tau < span);

    hand_back();
    return out;
}
