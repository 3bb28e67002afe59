#include "model/output_grid.hpp"

#include <cmath>

#include "core/constants.hpp"
#include "core/numerical_stop.hpp"
#include "model/column_remap.hpp"
#include "numerics/interpolation.hpp"

OutputGrid make_output_grid(const CheckedInputs& in, const Model& model) {
    OutputGrid g;
    // The grid starts strictly downstream of the upstream stagnation point at the peak flow.
    // Without upstream columns (or without a capture width) it starts at the well.
    const double xb = -0.5 * model.Bmax / varn::kPi;
    double x = 0.0;
    g.x_first = 0.0;
    if (model.ncol_up >= 1 && in.Gdx > 0) {
        while (x > xb) {
            g.x_first = x;
            x = x - in.Gdx;
        }
    }
    g.x_last = g.x_first;
    int count = 0;
    for (x = g.x_first; x <= in.maxx_out; x = x + in.Gdx) {
        g.x_last = x;
        ++count;
    }
    g.x_count = count;
    return g;
}

bool output_grid_fits(const CheckedInputs& in, const Model& model) {
    // Counted without enumerating: a spacing far below the window (or a window without end)
    // would otherwise make billions of points or never leave the loop.
    const double upstream = 0.5 * model.Bmax / varn::kPi;
    double along = 1.0;
    if (model.ncol_up >= 1) along += upstream / in.Gdx;
    if (in.maxx_out > 0) along += in.maxx_out / in.Gdx;
    const double across = 0.5 * model.Bmax / in.Gdx;
    return in.Gdx > 0 && along <= varn::kMaxOutputPoints && across <= varn::kMaxOutputPoints;
}

bool capture_width_overflows_output_grid(const CheckedInputs& in, const Model& model) {
    if (!(in.Gdx > 0)) return false;
    const double upstream = model.ncol_up >= 1 ? 1.0 + 0.5 * model.Bmax / varn::kPi / in.Gdx : 0.0;
    return 0.5 * model.Bmax / in.Gdx > varn::kMaxOutputPoints || upstream > varn::kMaxOutputPoints;
}

double ground_aquifer_mean(const Model& model, int s) {
    double sum = 0.0;
    for (int k = model.nzA + 1; k <= model.nzA + model.nzH; ++k) sum += model.temp_ground(s, k);
    return sum / static_cast<double>(model.nzH);
}

namespace {

// Column index of x at step s and the first column of its interpolation stencil; the stencil
// is shifted back by one between the last two columns.
struct Placement {
    int e;        // find_column result
    int stencil;  // first of the three stencil columns
};

Placement place(const Model& model, double x, int s) {
    const int e = find_column(model, x, s);
    return {e, e == model.ncol - 1 ? model.ncol - 2 : e};
}

}  // namespace

double section_value(const Model& model, const RunState& run, double x, int k, int s) {
    const Placement p = place(model, x, s);
    if (p.e <= 0) return model.temp_ground(s, k);
    if (p.e >= model.ncol) return 0.0;
    return pppint(model, run, s, x, p.stencil, 3, k);
}

double monthly_mean_value(const CheckedInputs& in, const Model& model, const RunState& run, double x, int m) {
    const int s = m * in.step;
    const Placement p = place(model, x, s);
    if (p.e <= 0) return ground_aquifer_mean(model, s);
    if (p.e >= model.ncol) return 0.0;
    return interp_monthly_mean(model, run, s, m, x, p.stencil, 3);
}

void store_monthly_means(const Model& model, RunState& run, int m) {
    for (int c = 1; c <= model.ncol; ++c) {
        double sum = 0.0;
        for (int k = model.nzA + 1; k <= model.nzA + model.nzH; ++k) sum += run.temp_xz(c, k);
        run.temp_mean_xmon(c, m) = sum / model.nzH;
    }
}

double interp_monthly_mean(const Model& model, const RunState& run, int s, int m, double x, int e, int order) {
    if (order != 3)
        throw_numerical_stop("\n0 Fehler bei Berechnung Interpolation Polynomial in pppint != 3 sondern %d", order);
    const double* xs = step_centres(model, s);
    const double* v = run.temp_mean_xmon.row(m);
    if (std::fabs(xs[e] - xs[e + 1]) < varn::kTiny) return v[e];
    return lagrange3(x, xs[e], xs[e + 1], xs[e + 2], v[e], v[e + 1], v[e + 2]);
}
