#include "model/output_grid.hpp"

#include <cmath>

#include "core/constants.hpp"
#include "core/numerical_stop.hpp"
#include "model/column_remap.hpp"
#include "numerics/interpolation.hpp"

OutputGrid make_output_grid(const Gw& gw) {
    OutputGrid g;
    // The grid starts strictly downstream of the upstream stagnation point at the peak flow.
    // Without upstream columns (or without a capture width) it starts at the well.
    const double xb = -0.5 * gw.Bmax / varn::kPi;
    double x = 0.0;
    g.x_first = 0.0;
    if (gw.ncol_up >= 1 && gw.Gdx > 0) {
        while (x > xb) {
            g.x_first = x;
            x = x - gw.Gdx;
        }
    }
    g.x_last = g.x_first;
    int count = 0;
    for (x = g.x_first; x <= gw.maxx_out; x = x + gw.Gdx) {
        g.x_last = x;
        ++count;
    }
    g.x_count = count;
    return g;
}

bool output_grid_fits(const Gw& gw) {
    // Counted without enumerating: a spacing far below the window (or a window without end)
    // would otherwise make billions of points or never leave the loop.
    const double upstream = 0.5 * gw.Bmax / varn::kPi;
    double along = 1.0;
    if (gw.ncol_up >= 1) along += upstream / gw.Gdx;
    if (gw.maxx_out > 0) along += gw.maxx_out / gw.Gdx;
    const double across = 0.5 * gw.Bmax / gw.Gdx;
    return gw.Gdx > 0 && along <= varn::kMaxOutputPoints && across <= varn::kMaxOutputPoints;
}

bool capture_width_overflows_output_grid(const Gw& gw) {
    if (!(gw.Gdx > 0)) return false;
    const double upstream = gw.ncol_up >= 1 ? 1.0 + 0.5 * gw.Bmax / varn::kPi / gw.Gdx : 0.0;
    return 0.5 * gw.Bmax / gw.Gdx > varn::kMaxOutputPoints || upstream > varn::kMaxOutputPoints;
}

double ground_aquifer_mean(const Gw& gw, int s) {
    double sum = 0.0;
    for (int k = gw.nzA + 1; k <= gw.nzA + gw.nzH; ++k) sum += gw.temp_ground(s, k);
    return sum / static_cast<double>(gw.nzH);
}

namespace {

// Column index of x at step s and the first column of its interpolation stencil; the stencil
// is shifted back by one between the last two columns.
struct Placement {
    int e;        // find_column result
    int stencil;  // first of the three stencil columns
};

Placement place(const Gw& gw, double x, int s) {
    const int e = find_column(gw, x, s);
    return {e, e == gw.ncol - 1 ? gw.ncol - 2 : e};
}

}  // namespace

double section_value(Gw& gw, double x, int k, int s) {
    const Placement p = place(gw, x, s);
    if (p.e <= 0) return gw.temp_ground(s, k);
    if (p.e >= gw.ncol) return 0.0;
    return pppint(gw, s, x, p.stencil, 3, k);
}

double monthly_mean_value(Gw& gw, double x, int m) {
    const int s = m * gw.step;
    const Placement p = place(gw, x, s);
    if (p.e <= 0) return ground_aquifer_mean(gw, s);
    if (p.e >= gw.ncol) return 0.0;
    return interp_monthly_mean(gw, s, m, x, p.stencil, 3);
}

void store_monthly_means(Gw& gw, int m) {
    for (int c = 1; c <= gw.ncol; ++c) {
        double sum = 0.0;
        for (int k = gw.nzA + 1; k <= gw.nzA + gw.nzH; ++k) sum += gw.temp_xz(c, k);
        gw.temp_mean_xmon(c, m) = sum / gw.nzH;
    }
}

double interp_monthly_mean(Gw& gw, int s, int m, double x, int e, int order) {
    if (order != 3)
        throw_numerical_stop("\n0 Fehler bei Berechnung Interpolation Polynomial in pppint != 3 sondern %d", order);
    const double* xs = step_centres(gw, s);
    const double* v = gw.temp_mean_xmon.row(m);
    if (std::fabs(xs[e] - xs[e + 1]) < varn::kTiny) return v[e];
    return lagrange3(x, xs[e], xs[e + 1], xs[e + 2], v[e], v[e + 1], v[e + 2]);
}
