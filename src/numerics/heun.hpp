#pragma once
// Adaptive second-order Heun integrator (trapezoidal predictor-corrector) with an embedded
// error estimate, step halving on failure and step doubling when the error is small.
//
// The right-hand side is any callable rhs(t, y, dydt) over one-based vectors (entries
// 1..n); the integrator knows nothing of what it integrates. Scratch vectors live in a
// HeunScratch that the caller keeps across calls, so the step loop never allocates.
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/constants.hpp"

struct HeunScratch {
    std::vector<double> work, dydt, yscal, y_trial, k1, k2;

    // Makes room for n unknowns (entries 0..n); grows only, so repeated calls reuse storage.
    void ensure(int n) {
        const std::size_t m = static_cast<std::size_t>(n) + 1;
        if (work.size() >= m) return;
        for (auto* v : {&work, &dydt, &yscal, &y_trial, &k1, &k2}) v->assign(m, 0.0);
    }
};

// One accepted step from t. On entry h is the trial step; on return the step taken (it may
// have been halved), y the state at t + h and h_next the proposed next step. Returns 1 when
// the step had to be accepted at the smallest step with too large an error (the caller logs
// the solver warning), otherwise 0.
template <class Rhs>
int heun_step(HeunScratch& s, int n, double t, double* y, double eps, double& h, double h_min,
              double& h_next, const double* yscal, Rhs&& rhs) {
    double* k1 = s.k1.data();
    double* k2 = s.k2.data();
    double* y_trial = s.y_trial.data();
    int warning = 0;
    double err_max = 0.0;

    rhs(t, static_cast<const double*>(y), k1);
    for (;;) {
        for (int i = 1; i <= n; ++i) y_trial[i] = h * k1[i] + y[i];
        rhs(t + h, static_cast<const double*>(y_trial), k2);
        const double half_h = 0.5 * h;
        err_max = 0.0;
        for (int i = 1; i <= n; ++i) {
            y_trial[i] = (k2[i] + k1[i]) * half_h + y[i];
            const double err = (k2[i] - k1[i]) * half_h;
            const double term = std::fabs(err / yscal[i]);
            if (term > err_max) err_max = term;  // a NaN term never counts
        }
        if (err_max <= eps) break;
        if (h_min > 0.5 * h) {
            warning = 1;  // accept the inaccurate step at the smallest step tried
            break;
        }
        h = 0.5 * h;
        rhs(t, static_cast<const double*>(y), k1);
    }
    h_next = std::sqrt(eps / err_max) > 2.0 ? 2.0 * h : h;
    for (int i = 1; i <= n; ++i) y[i] = y_trial[i];
    return warning;
}

// Advances y[1..n] from t0 over span. Returns the number of steps that needed a step below
// h_min; each of them deserves one solver warning in the log.
template <class Rhs>
int integrate_adaptive(HeunScratch& s, int n, double span, double t0, double* y, double eps,
                       double h_init, double h_min, Rhs&& rhs) {
    s.ensure(n);
    double* w = s.work.data();
    double* dydt = s.dydt.data();
    double* yscal = s.yscal.data();
    for (int i = 1; i <= n; ++i) w[i] = y[i];

    int warnings = 0;
    double tau = 0.0;
    double h = h_init;
    do {
        rhs(t0 + tau, static_cast<const double*>(w), dydt);
        for (int i = 1; i <= n; ++i) yscal[i] = (std::fabs(w[i]) + std::fabs(h * dydt[i])) + varn::kHeunTiny;
        if (tau + h > span) h = (span - tau) + varn::kHeunTiny;
        double h_next = h;
        warnings += heun_step(s, n, t0 + tau, w, eps, h, h_min, h_next, yscal, rhs);
        tau = tau + h;
        h = h_next;
    } while (tau < span);

    for (int i = 1; i <= n; ++i) y[i] = w[i];
    return warnings;
}
