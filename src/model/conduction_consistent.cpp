#include "model/conduction_consistent.hpp"

#include <cmath>
#include <cstddef>

#include "core/constants.hpp"
#include "model/ground_temperature.hpp"
#include "numerics/scalar.hpp"

namespace {

std::size_t sz(long long n) { return static_cast<std::size_t>(n); }

// One column of the section. West and east faces that are closed add nothing at all, so a
// closed column keeps an exact 0 sideways whatever its neighbours hold.
template <bool WestOpen, bool EastOpen>
void column_rhs(int nz, double top, const double* below_row_c, double inv_w, const double* inv_dz,
                const double* tw, const double* tc, const double* te, const double* fw, const double* fe,
                const double* fz, double* out) {
    for (int i = 0; i < nz; ++i) {
        const double t = tc[i];
        const double up = i == 0 ? top : tc[i - 1];
        const double down = i == nz - 1 ? *below_row_c : tc[i + 1];
        const double west = WestOpen ? fw[i] * (tw[i] - t) : 0.0;
        const double east = EastOpen ? fe[i] * (te[i] - t) : 0.0;
        const double vertical = fz[i] * (up - t) + fz[i + 1] * (down - t);
        out[i] = (west + east) * inv_w + vertical * inv_dz[i + 1];
    }
}

}  // namespace

double consistent_work_doubles(double ncol, double nz) {
    return (ncol + 1.0) * nz + (ncol + 2.0) + ncol * (nz + 1.0) + (nz + 2.0);
}

void prepare_consistent(const Gw& gw, ConsistentWork& work) {
    const int ncol = gw.ncol;
    const int nz = gw.nz;
    work.gx.assign(sz(static_cast<long long>(ncol + 1) * nz), 0.0);
    work.inv_w.assign(sz(ncol + 2), 0.0);
    work.gz.assign(sz(static_cast<long long>(ncol) * (nz + 1)), 0.0);
    work.inv_dz.assign(sz(nz + 2), 0.0);
    const double* dz = gw.dz.data();
    for (int k = 0; k <= nz + 1; ++k) work.inv_dz[sz(k)] = 1.0 / dz[k];
    // Coefficients and thicknesses are fixed by the set-up: the vertical faces never change.
    for (int c = 1; c <= ncol; ++c) {
        double* g = work.gz.data() + sz(static_cast<long long>(c - 1) * (nz + 1));
        for (int k = 1; k <= nz + 1; ++k)
            g[k - 1] = harmonic2(gw.diff_xz(c, k - 1), gw.diff_xz(c, k)) / (dz[k - 1] + dz[k]);
    }
}

void consistent_factors(const Gw& gw, ConsistentWork& work) {
    const int ncol = gw.ncol;
    const int nz = gw.nz;
    const double* dx = step_widths(gw, gw.istep);
    // A column of 0.01 m or less (the border columns have width 0) is closed sideways.
    for (int c = 0; c <= ncol + 1; ++c) {
        const double w = std::fabs(dx[c]);
        work.inv_w[sz(c)] = w > varn::kMinPairWidth ? 1.0 / w : 0.0;
    }
    for (int c = 1; c <= ncol + 1; ++c) {
        const bool open = work.inv_w[sz(c - 1)] > 0.0 && work.inv_w[sz(c)] > 0.0;
        const double w = std::fabs(dx[c - 1]) + std::fabs(dx[c]);
        double* g = work.gx.data() + sz(static_cast<long long>(c - 1) * nz);
        for (int k = 1; k <= nz; ++k) g[k - 1] = open ? harmonic2(gw.diff_xz(c - 1, k), gw.diff_xz(c, k)) / w : 0.0;
    }
}

void rhs_section_consistent(const Gw& gw, const ConsistentWork& work, double /*t*/, const double* y,
                            double* dydt) {
    const int ncol = gw.ncol;
    const int nz = gw.nz;
    const double top = gw.T_BC_now;
    const double* below = gw.temp_xz.row(nz + 1);
    const double* inv_w = work.inv_w.data();
    const double* inv_dz = work.inv_dz.data();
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
        if (west_open && east_open)
            column_rhs<true, true>(nz, top, below + c, inv_w[c], inv_dz, tw, tc, te, fw, fe, fz, out);
        else if (west_open)
            column_rhs<true, false>(nz, top, below + c, inv_w[c], inv_dz, tw, tc, te, fw, fe, fz, out);
        else if (east_open)
            column_rhs<false, true>(nz, top, below + c, inv_w[c], inv_dz, tw, tc, te, fw, fe, fz, out);
        else
            column_rhs<false, false>(nz, top, below + c, inv_w[c], inv_dz, tw, tc, te, fw, fe, fz, out);
    }
}

HeunOutcome conduct_consistent(Gw& gw, ConsistentWork& work, HeunScratch& heun, double* state, double dt_step,
                       double dt_ref) {
    // The surface row holds the surface temperature in force (the result file prints it).
    double* surface = gw.temp_xz.row(0);
    for (int c = 0; c <= gw.ncol + 1; ++c) surface[c] = gw.T_BC_now;
    consistent_factors(gw, work);
    const auto rhs = [&gw, &work](double t, const double* y, double* dydt) {
        rhs_section_consistent(gw, work, t, y, dydt);
    };
    return integrate_adaptive(heun, gw.nz * gw.ncol, dt_step, 0.0, state, gw.ACCUR, dt_ref * gw.DT_INIT,
                              dt_ref * gw.DT_MIN, rhs);
}

void rhs_vertical_consistent(const Gw& gw, double /*t*/, const double* y, double* dydt) {
    // The same exchange as the established form, divided by the layer's own thickness.
    for (int i = 1; i <= gw.nz; ++i) dydt[i] = vertical_exchange(gw, y, i) / gw.dz[static_cast<std::size_t>(i)];
}
