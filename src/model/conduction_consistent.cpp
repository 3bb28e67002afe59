#include "model/conduction_consistent.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/constants.hpp"
#include "model/layers.hpp"
#include "model/step_length.hpp"

namespace {

std::size_t sz(long long n) { return static_cast<std::size_t>(n); }

// Conductance of two half-cells in series: sizes d_a and d_b across the face, conductivities
// lam_a and lam_b (W/(m·K)). 0 when either does not conduct.
double series_conductance(double d_a, double lam_a, double d_b, double lam_b) {
    if (!(lam_a > 0.0) || !(lam_b > 0.0)) return 0.0;
    return 1.0 / (0.5 * d_a / lam_a + 0.5 * d_b / lam_b);
}

// One column of the section. West and east faces that are closed add nothing at all, so a
// closed column keeps an exact 0 sideways whatever its neighbours hold.
template <bool WestOpen, bool EastOpen>
void column_rhs(int nz, double top, const double* below_row_c, double inv_w, const double* inv_cap,
                const double* inv_cdz, const double* tw, const double* tc, const double* te, const double* fw,
                const double* fe, const double* fz, double* out) {
    for (int i = 0; i < nz; ++i) {
        const double t = tc[i];
        const double up = i == 0 ? top : tc[i - 1];
        const double down = i == nz - 1 ? *below_row_c : tc[i + 1];
        const double west = WestOpen ? fw[i] * (tw[i] - t) : 0.0;
        const double east = EastOpen ? fe[i] * (te[i] - t) : 0.0;
        const double vertical = fz[i] * (up - t) + fz[i + 1] * (down - t);
        out[i] = (west + east) * inv_w * inv_cap[i + 1] + vertical * inv_cdz[i + 1];
    }
}

}  // namespace

double consistent_work_doubles(double ncol, double nz) {
    return (ncol + 1.0) * nz + (ncol + 2.0) + ncol * (nz + 1.0) + 2.0 * (nz + 2.0);
}

double vertical_conductance(const CheckedInputs& in, const Model& model, int c, int k) {
    const double* dz = model.dz.data();
    const double lam_b = model.diff_xz(c, k) * layer_capacity(in, model, k);
    if (k == 1) return lam_b > 0.0 ? 2.0 * lam_b / dz[1] : 0.0;
    const double lam_a = model.diff_xz(c, k - 1) * layer_capacity(in, model, k - 1);
    return series_conductance(dz[k - 1], lam_a, dz[k], lam_b);
}

void prepare_consistent(const CheckedInputs& in, const Model& model, ConsistentWork& work) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    work.gx.assign(sz(static_cast<long long>(ncol + 1) * nz), 0.0);
    work.inv_w.assign(sz(ncol + 2), 0.0);
    work.gz.assign(sz(static_cast<long long>(ncol) * (nz + 1)), 0.0);
    work.inv_cap.assign(sz(nz + 2), 0.0);
    work.inv_cdz.assign(sz(nz + 2), 0.0);
    for (int k = 1; k <= nz + 1; ++k) {
        work.inv_cap[sz(k)] = 1.0 / layer_capacity(in, model, k);
        work.inv_cdz[sz(k)] = 1.0 / (layer_capacity(in, model, k) * model.dz[sz(k)]);
    }
    // Coefficients and thicknesses are fixed by the set-up: the horizontal faces never change.
    for (int c = 1; c <= ncol; ++c) {
        double* g = work.gz.data() + sz(static_cast<long long>(c - 1) * (nz + 1));
        for (int k = 1; k <= nz + 1; ++k) g[k - 1] = vertical_conductance(in, model, c, k);
    }
    const double dt_step = step_length(in);
    work.smallest_step = reference_step(in, dt_step) * in.DT_MIN;
}

void consistent_factors(const CheckedInputs& in, const Model& model, const RunState& run, ConsistentWork& work) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    const double* dx = step_widths(model, run.istep);
    // A column of 0.01 m or less (the border columns have width 0) is closed sideways, and so is
    // one that lies for the most part on top of its downstream neighbour: the last column of the
    // upstream chain of a weak well, whose water moves downstream over the first column of the
    // downstream chain. It is not part of the section along x.
    const double* xs = step_centres(model, run.istep);
    for (int c = 0; c <= ncol + 1; ++c) {
        const double w = std::fabs(dx[c]);
        bool open = w > varn::kMinPairWidth;
        if (open && c >= 1 && c < ncol) {
            const double overlap = (xs[c] + 0.5 * w) - (xs[c + 1] - 0.5 * std::fabs(dx[c + 1]));
            open = overlap <= 0.5 * w;
        }
        work.inv_w[sz(c)] = open ? 1.0 / w : 0.0;
    }
    for (int c = 1; c <= ncol + 1; ++c) {
        const bool open = work.inv_w[sz(c - 1)] > 0.0 && work.inv_w[sz(c)] > 0.0;
        const double wa = std::fabs(dx[c - 1]);
        const double wb = std::fabs(dx[c]);
        double* g = work.gx.data() + sz(static_cast<long long>(c - 1) * nz);
        for (int k = 1; k <= nz; ++k) {
            double f = 0.0;
            if (open) {
                const double cap = layer_capacity(in, model, k);
                f = series_conductance(wa, model.diff_xz(c - 1, k) * cap, wb, model.diff_xz(c, k) * cap);
                // The rate at which the face evens out the narrower column.
                const double rate = f / (cap * (wa < wb ? wa : wb));
                if (rate * work.smallest_step > kStiffSideways) f = 0.0;
            }
            g[k - 1] = f;
        }
    }
}

void rhs_section_consistent(const Model& model, const RunState& run, const ConsistentWork& work, double /*t*/,
                            const double* y, double* dydt) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    const double top = run.T_BC_now;
    const double* below = run.temp_xz.row(nz + 1);
    const double* inv_w = work.inv_w.data();
    for (int c = 1; c <= ncol; ++c) {
        const long long base = static_cast<long long>(c - 1) * nz;
        // tc[i], tw[i], te[i]: layer i+1 of this column and of its neighbours. A neighbour
        // outside the section is never read: the border columns are closed.
        const double* tc = y + base + 1;
        const double* tw = c > 1 ? tc - nz : tc;
        const double* te = c < ncol ? tc + nz : tc;
        const double* fw = work.gx.data() + base;
        const double* fe = fw + nz;
        const double* fz = work.gz.data() + static_cast<long long>(c - 1) * (nz + 1);
        double* out = dydt + base + 1;
        const bool west_open = c > 1 && inv_w[c] > 0.0 && inv_w[c - 1] > 0.0;
        const bool east_open = c < ncol && inv_w[c] > 0.0 && inv_w[c + 1] > 0.0;
        const double* ic = work.inv_cap.data();
        const double* icd = work.inv_cdz.data();
        if (west_open && east_open)
            column_rhs<true, true>(nz, top, below + c, inv_w[c], ic, icd, tw, tc, te, fw, fe, fz, out);
        else if (west_open)
            column_rhs<true, false>(nz, top, below + c, inv_w[c], ic, icd, tw, tc, te, fw, fe, fz, out);
        else if (east_open)
            column_rhs<false, true>(nz, top, below + c, inv_w[c], ic, icd, tw, tc, te, fw, fe, fz, out);
        else
            column_rhs<false, false>(nz, top, below + c, inv_w[c], ic, icd, tw, tc, te, fw, fe, fz, out);
    }
}

HeunOutcome conduct_consistent(const CheckedInputs& in, const Model& model, RunState& run, ConsistentWork& work,
                               HeunScratch& heun, double* state, double dt_step, double dt_ref, BoundaryWatch* watch) {
    // The surface row holds the surface temperature in force (the result file prints it).
    double* surface = run.temp_xz.row(0);
    for (int c = 0; c <= model.ncol + 1; ++c) surface[c] = run.T_BC_now;
    consistent_factors(in, model, run, work);
    const auto rhs = [&](double t, const double* y, double* dydt) {
        rhs_section_consistent(model, run, work, t, y, dydt);
    };
    if (watch != nullptr) {
        const int nz = model.nz;
        std::vector<double> top(sz(model.ncol) + 1, 0.0), bottom(sz(model.ncol) + 1, 0.0);
        for (int c = 1; c <= model.ncol; ++c) {
            top[sz(c)] = work.gz[sz(static_cast<long long>(c - 1) * (nz + 1))];
            bottom[sz(c)] = work.gz[sz(static_cast<long long>(c - 1) * (nz + 1) + nz)];
        }
        watch_step(model, run, *watch, top, bottom,
                   [nz](int c, int k) { return static_cast<long long>(c - 1) * nz + k; });
        const WatchedRhs<decltype(rhs)> watched{rhs, *watch};
        return integrate_adaptive(heun, model.nz * model.ncol, dt_step, 0.0, state, in.ACCUR, dt_ref * in.DT_INIT,
                                  dt_ref * in.DT_MIN, watched);
    }
    return integrate_adaptive(heun, model.nz * model.ncol, dt_step, 0.0, state, in.ACCUR, dt_ref * in.DT_INIT,
                              dt_ref * in.DT_MIN, rhs);
}

void rhs_vertical_consistent(const CheckedInputs& in, const Model& model, const RunState& run, double /*t*/,
                             const double* y, double* dydt) {
    const int nz = model.nz;
    for (int i = 1; i <= nz; ++i) {
        const double up = i == 1 ? run.T_BC_now : y[i - 1];
        const double down = i == nz ? in.T_BCm : y[i + 1];
        const double flow = vertical_conductance(in, model, 1, i) * (up - y[i]) +
                            vertical_conductance(in, model, 1, i + 1) * (down - y[i]);
        dydt[i] = flow / (layer_capacity(in, model, i) * model.dz[static_cast<std::size_t>(i)]);
    }
}
