#include "model/conservative_remap.hpp"

#include <algorithm>
#include <cmath>

#include "core/constants.hpp"

void remap_columns_conservative(const Model& model, RunState& run, int istep) {
    if (layout_row(model, istep) == layout_row(model, istep - 1)) return;
    const int ncol = model.ncol;
    const int nz = model.nz;
    const double* x_now = step_centres(model, istep);
    const double* x_prev = step_centres(model, istep - 1);
    const double* dx_now = step_widths(model, istep);
    const double* dx_prev = step_widths(model, istep - 1);
    GridArray& T = run.temp_xz;
    GridArray& Tn = run.temp_xz_new;
    const auto lo = [](const double* x, const double* dx, int c) { return x[c] - 0.5 * std::fabs(dx[c]); };
    const auto hi = [](const double* x, const double* dx, int c) { return x[c] + 0.5 * std::fabs(dx[c]); };

    // The columns of both layouts lie in ascending order along x: the old columns a new one
    // overlaps start at or after those of the new column before it.
    int first = 1;
    for (int c = 1; c <= ncol; ++c) {
        const double a = lo(x_now, dx_now, c);
        const double b = hi(x_now, dx_now, c);
        while (first <= ncol && hi(x_prev, dx_prev, first) <= a) ++first;
        double covered = 0.0;
        for (int k = 1; k <= nz; ++k) Tn(c, k) = 0.0;
        for (int o = first; o <= ncol && lo(x_prev, dx_prev, o) < b; ++o) {
            const double overlap = std::min(b, hi(x_prev, dx_prev, o)) - std::max(a, lo(x_prev, dx_prev, o));
            if (!(overlap > 0.0)) continue;
            covered += overlap;
            for (int k = 1; k <= nz; ++k) Tn(c, k) += overlap * T(o, k);
        }
        const double width = b - a;
        if (!(width > varn::kTiny)) {
            // A column without width holds no heat: the temperature at its place.
            const int o = std::min(std::max(first, 1), ncol);
            const bool inside = lo(x_prev, dx_prev, o) <= a && a <= hi(x_prev, dx_prev, o);
            for (int k = 1; k <= nz; ++k) Tn(c, k) = inside ? T(o, k) : model.temp_ground(istep - 1, k);
            continue;
        }
        // Overlapping old columns (possible only at the turn of the upstream chain) count once.
        const double scale = covered > width ? covered : width;
        const double rest = covered > width ? 0.0 : width - covered;
        for (int k = 1; k <= nz; ++k) Tn(c, k) = (Tn(c, k) + rest * model.temp_ground(istep - 1, k)) / scale;
    }
    for (int k = 1; k <= nz; ++k)
        for (int c = 1; c <= ncol; ++c) T(c, k) = Tn(c, k);
}
