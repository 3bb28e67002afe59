/*
 * Moves the temperature field onto the column positions of a new step: find_column brackets a new
 * centre among the old ones, and a quadratic through three old columns gives the value in each
 * layer. remap_columns must run before the field is used with the new step's positions, since it
 * takes the field to stand in the geometry of the step before.
 */
#include "model/column_remap.hpp"

#include <cmath>

#include "core/constants.hpp"
#include "core/numerical_stop.hpp"
#include "numerics/interpolation.hpp"

int find_column(const Model& model, double x, int s) {
    const double* xs = step_centres(model, s);
    const int n = model.ncol;
    const bool ascending = xs[n] > xs[1];
    // Both ends are virtual columns that are never read; mid stays within 1..n. With centres 1, 3,
    // 5 and x = 3, hi drops to 2, lo rises to 1, and the result is 1.
    int lo = 0;
    int hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (hi + lo) / 2;
        if ((x > xs[mid]) == ascending)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

double pppint(const Model& model, const RunState& run, int s, double x, int f, int order, int k) {
    if (order != 3)
        throw_numerical_stop("\n0 Fehler bei Berechnung Interpolation Polynomial in pppint != 3 sondern %d", order);
    const double* xs = step_centres(model, s);
    const double* T = run.temp_xz.row(k);
    return lagrange3(x, xs[f], xs[f + 1], xs[f + 2], T[f], T[f + 1], T[f + 2]);
}

void remap_columns(const Model& model, RunState& run, int istep) {
    // For istep 1 this is step 0, which shares the layout of the year's last step.
    const int s = istep - 1;
    const int ncol = model.ncol;
    const int nz = model.nz;
    const double* x_now = step_centres(model, istep);
    const double* x_prev = step_centres(model, s);
    const double* dx_now = step_widths(model, istep);
    const double* dx_prev = step_widths(model, s);
    GridArray& T = run.temp_xz;
    GridArray& Tn = run.temp_xz_new;
    const auto unchanged = [&](int c) {
        return std::fabs(x_now[c] - x_prev[c]) < varn::kTiny && std::fabs(dx_now[c] - dx_prev[c]) < varn::kTiny;
    };
    // Within a month every step has the same layout: nothing moves.
    bool all_unchanged = true;
    for (int c = 1; c <= ncol && all_unchanged; ++c) all_unchanged = unchanged(c);
    if (all_unchanged) return;

    for (int c = 1; c <= ncol; ++c) {
        const double x = x_now[c];
        if (unchanged(c)) {
            for (int k = 1; k <= nz; ++k) Tn(c, k) = T(c, k);
            continue;
        }
        const int f = find_column(model, x, s);
        if (f == 0 || (dx_now[c] < varn::kMinInflowWidth && x < 0)) {
            // Inflow: water arriving from upstream, or an upstream column moving against the
            // regional flow, carries the undisturbed profile of this step.
            for (int k = 1; k <= nz; ++k) Tn(c, k) = model.temp_ground(istep, k);
        } else if (f == ncol) {
            // Past the last centre the quadratic would extrapolate, so the last column's value is
            // held.
            for (int k = 1; k <= nz; ++k) Tn(c, k) = T(ncol, k);
        } else {
            // Between the last two columns the stencil shifts back to stay inside the section.
            const int fs = (f == ncol - 1) ? ncol - 2 : f;
            for (int k = 1; k <= nz; ++k) {
                const double* Tk = T.row(k);
                Tn(c, k) = lagrange3(x, x_prev[fs], x_prev[fs + 1], x_prev[fs + 2], Tk[fs], Tk[fs + 1], Tk[fs + 2]);
            }
        }
    }
    // Copied back only now, because the columns above still interpolate from the old T.
    for (int k = 1; k <= nz; ++k)
        for (int c = 1; c <= ncol; ++c) T(c, k) = Tn(c, k);
}
