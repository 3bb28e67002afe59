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
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/aligned_vector.hpp"
#include "core/constants.hpp"

struct HeunScratch {
    // y_new receives the corrected state only from a right-hand side that corrects.
    AlignedVector y_trial, y_new, k1, k2;
    // Trial steps (predictor-corrector passes, retries after a halving included) that one
    // interval may take before the integrator gives up on it.
    long trial_budget = varn::kHeunTrialBudget;
    // Evaluates the start state once per step and keeps it through halvings. Tests switch it
    // off to compare with the plain algorithm's three evaluations per step.
    bool reuse_start = true;

    // Makes room for n unknowns (entries 0..n); grows only, so repeated calls reuse storage.
    void ensure(int n) {
        const std::size_t m = static_cast<std::size_t>(n) + 1;
        if (y_trial.size() >= m) return;
        for (auto* v : {&y_trial, &y_new, &k1, &k2}) v->assign(m, 0.0);
    }
};

struct HeunOutcome {
    int warnings = 0;           // steps accepted at the smallest step with too large an error
    bool budget_spent = false;  // the interval was given up after trial_budget trial steps
    long steps = 0;             // accepted steps
    long trials = 0;            // trial steps: one per accepted step and one per halving
};

// The corrector of the step h from the start state y with the slopes k1 (at y) and k2 (at the
// predicted state): the corrected state (k2 + k1)·h/2 + y and the scaled error term
// |(k2 - k1)·h/2 / yscal|, with the error scale yscal = (|y| + |h_scale·k1|) + 1e-20 formed from
// the step h_scale before the clip at the interval's end (the same values on every retry of a
// step, so they are not stored). A right-hand side that corrects while its slopes are at hand
// uses these same operations, so its results are those of the separate pass bit for bit.
struct HeunCorrector {
    double h_scale;
    double half_h;

    // Writes the corrected value to *out and returns the scaled error term.
    double cell(double k1, double k2, double y, double* out) const {
        const double yscal = (std::fabs(y) + std::fabs(h_scale * k1)) + varn::kHeunTiny;
        *out = (k2 + k1) * half_h + y;
        const double err = (k2 - k1) * half_h;
        return std::fabs(err / yscal);
    }
};

// The running maximum of scaled error terms. A term replaces it only when it is strictly
// greater, so a NaN term never counts; the maximum does not depend on the order in which the
// terms are visited.
inline double heun_error_max(double term, double err_max) { return term > err_max ? term : err_max; }

#if defined(__SSE2__)
// HeunCorrector for a pair of unknowns side by side.
struct HeunCorrectorPair {
    __m128d hh, hs, tiny, magnitude;
    explicit HeunCorrectorPair(const HeunCorrector& c)
        : hh(_mm_set1_pd(c.half_h)),
          hs(_mm_set1_pd(c.h_scale)),
          tiny(_mm_set1_pd(varn::kHeunTiny)),
          magnitude(_mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL))) {}

    // Stores the corrected pair at out and merges its error terms into the lane maxima acc.
    __m128d merge(__m128d k1, __m128d k2, __m128d y, double* out, __m128d acc) const {
        const __m128d scale =
            _mm_add_pd(_mm_add_pd(_mm_and_pd(y, magnitude), _mm_and_pd(_mm_mul_pd(hs, k1), magnitude)), tiny);
        _mm_storeu_pd(out, _mm_add_pd(_mm_mul_pd(_mm_add_pd(k2, k1), hh), y));
        const __m128d err = _mm_mul_pd(_mm_sub_pd(k2, k1), hh);
        const __m128d term = _mm_and_pd(_mm_div_pd(err, scale), magnitude);
        return _mm_max_pd(term, acc);  // term > acc ? term : acc: a NaN term keeps acc
    }
};

// The larger lane of a pair of lane maxima (NaN-free, since a NaN term never enters one) merged
// into err_max.
inline double heun_error_max(__m128d acc, double err_max) {
    double lanes[2];
    _mm_storeu_pd(lanes, acc);
    return heun_error_max(lanes[0], heun_error_max(lanes[1], err_max));
}
#endif

namespace heun_detail {

inline void predict(int n, const double* y, const double* k1, double h, double* y_trial) {
    for (int i = 1; i <= n; ++i) y_trial[i] = h * k1[i] + y[i];
}

// The corrector over all unknowns into y_trial; returns the largest scaled error term. Pairs
// of unknowns run side by side, in four lanes with maxima of their own that are merged at the end.
inline double correct(int n, const double* y, const double* k1, const double* k2, const HeunCorrector& corr,
                      double* y_trial) {
    int i = 1;
    double err_max = 0.0;
#if defined(__SSE2__)
    const HeunCorrectorPair pair(corr);
    const auto at = [&](int j, __m128d acc) {
        return pair.merge(_mm_loadu_pd(k1 + j), _mm_loadu_pd(k2 + j), _mm_loadu_pd(y + j), y_trial + j, acc);
    };
    __m128d acc0 = _mm_setzero_pd();
    __m128d acc1 = _mm_setzero_pd();
    for (; i + 3 <= n; i += 4) {
        acc0 = at(i, acc0);
        acc1 = at(i + 2, acc1);
    }
    if (i + 1 <= n) {
        acc0 = at(i, acc0);
        i += 2;
    }
    err_max = heun_error_max(_mm_max_pd(acc1, acc0), err_max);
#endif
    for (; i <= n; ++i) err_max = heun_error_max(corr.cell(k1[i], k2[i], y[i], y_trial + i), err_max);
    return err_max;
}

}  // namespace heun_detail

// A right-hand side may offer the corrector too: rhs.correct(t, y_trial, k1, y, corr, y_new)
// evaluates the slopes at y_trial, writes corr's corrected state into y_new (a vector of its
// own, since the slopes need the neighbours of y_trial) and returns the largest scaled error
// term, exactly as the separate pass would with those slopes.
template <class Rhs>
concept CorrectingRhs = requires(Rhs& r, double t, const double* v, const HeunCorrector& corr, double* out) {
    { r.correct(t, v, v, v, corr, out) } -> std::same_as<double>;
};

// A right-hand side may watch the steps the integrator takes: rhs.accepted(h) after each
// accepted step of length h, whose corrected state is formed from the last start slopes and the
// last trial slopes evaluated before it (a heat budget integrates its boundary fluxes this way).
template <class Rhs>
concept WatchingRhs = requires(Rhs& r, double h) {
    r.accepted(h);
};

// A right-hand side may also say which unknowns a step can change: rhs.live(y) gives m, such that
// the unknowns past m are at rest in y (their slopes are exact zeros and a step leaves them as
// they are) and stay so through a step from y; it is then called as rhs(t, y, dydt, m) for the
// first m unknowns only, and m never shrinks within an interval. Conduction from a local
// disturbance into a uniform field stirs only the unknowns the disturbance has reached, one
// neighbour further per evaluation; the rest are never visited. Every value is the one the
// whole vector would give, since the skipped unknowns would add exact zeros and error terms of
// 0, which never count.
template <class Rhs>
concept FrontRhs = requires(Rhs& r, double t, const double* v, double* d, int m) {
    { r.live(v) } -> std::same_as<int>;
    r(t, v, d, m);
};

// The front of a disturbance that spreads into unknowns at rest (equal to `rest` bit for bit),
// for a right-hand side whose slope at an unknown reads only its two neighbours: a step's two
// evaluations stir at most two unknowns past the last one not at rest. live(y) is the m of a
// FrontRhs; call it with the start state of every step.
struct SpreadingFront {
    double rest;
    int n;
    int m = 0;
    bool scanned = false;

    int live(const double* y) {
        // Past m every unknown is at rest (all of them before the first scan).
        int last = scanned ? m : n;
        scanned = true;
        while (last >= 1 && std::bit_cast<std::uint64_t>(y[last]) == std::bit_cast<std::uint64_t>(rest)) --last;
        const int stirred = last + 2 < n ? last + 2 : n;
        if (stirred > m) m = stirred;
        return m;
    }
};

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
    // state reached sits in scratch. A right-hand side that corrects needs a third vector for
    // the corrected state, since it reads the predicted one while it writes.
    constexpr bool fused_corrector = CorrectingRhs<std::remove_reference_t<Rhs>>;
    constexpr bool front = FrontRhs<std::remove_reference_t<Rhs>>;
    double* w = y;
    double* y_trial = s.y_trial.data();
    double* y_new = fused_corrector ? s.y_new.data() : y_trial;
    double* k1 = s.k1.data();
    double* k2 = s.k2.data();
    // The unknowns the steps work on: all of them, or those up to the front. Past the front the
    // scratch vectors hold the caller's values, which are at rest, so that every vector reads
    // the same there.
    int m = n;
    if constexpr (front) {
        for (int i = 1; i <= n; ++i) y_trial[i] = y[i];
        if (fused_corrector)
            for (int i = 1; i <= n; ++i) y_new[i] = y[i];
    }
    const auto slopes = [&](double t, const double* v, double* dydt) {
        if constexpr (front)
            rhs(t, v, dydt, m);
        else
            rhs(t, v, dydt);
    };
    const auto hand_back = [&] {
        if (w != y)
            for (int i = 1; i <= m; ++i) y[i] = w[i];
    };

    HeunOutcome out;
    double tau = 0.0;
    double h = h_init;
    do {
        const double t = t0 + tau;
        const double h_scale = h;
        if (tau + h > span) h = (span - tau) + varn::kHeunTiny;
        if constexpr (front) m = rhs.live(static_cast<const double*>(w));
        // A right-hand side that can form the first trial's predictor along with the slopes
        // saves the predictor's pass over the state; a retry after a halving forms its own.
        bool predicted = false;
        if constexpr (std::is_invocable_v<Rhs&, double, const double*, double*, double, double*>) {
            rhs(t, static_cast<const double*>(w), k1, h, y_trial);
            predicted = true;
        } else {
            slopes(t, static_cast<const double*>(w), k1);
        }
        if (!s.reuse_start) slopes(t, static_cast<const double*>(w), k1);

        double err_max = 0.0;
        for (;;) {
            if (out.trials == s.trial_budget) {
                out.budget_spent = true;
                hand_back();
                return out;
            }
            ++out.trials;
            if (!predicted) heun_detail::predict(m, w, k1, h, y_trial);
            predicted = false;
            const HeunCorrector corr{h_scale, 0.5 * h};
            if constexpr (fused_corrector) {
                err_max = rhs.correct(t + h, static_cast<const double*>(y_trial), static_cast<const double*>(k1),
                                      static_cast<const double*>(w), corr, y_new);
            } else {
                slopes(t + h, static_cast<const double*>(y_trial), k2);
                err_max = heun_detail::correct(m, w, k1, k2, corr, y_new);
            }
            if (err_max <= eps) break;
            if (h_min > 0.5 * h) {
                ++out.warnings;  // accept the inaccurate step at the smallest step tried
                break;
            }
            h = 0.5 * h;
            if (!s.reuse_start) slopes(t, static_cast<const double*>(w), k1);
        }
        const double h_next = std::sqrt(eps / err_max) > 2.0 ? 2.0 * h : h;
        // The corrected state is the next start state.
        if constexpr (fused_corrector) {
            std::swap(w, y_new);
        } else {
            std::swap(w, y_trial);
            y_new = y_trial;
        }
        if constexpr (WatchingRhs<std::remove_reference_t<Rhs>>) rhs.accepted(h);
        ++out.steps;
        tau = tau + h;
        h = h_next;
    } while (tau < span);

    hand_back();
    return out;
}
