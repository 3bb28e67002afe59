#include "model/ground_temperature.hpp"

#include <cstddef>
#include <vector>

#include "model/conduction_consistent.hpp"
#include "model/step_length.hpp"
#include "numerics/scalar.hpp"
#include "numerics/heun.hpp"
#include "model/output_grid.hpp"

void rhs_vertical(const Gw& gw, double /*t*/, const double* y, double* dydt) {
    for (int i = 1; i <= gw.nz; ++i) dydt[i] = vertical_exchange(gw, y, i);
}

bool ground_temperature(Gw& gw, ModelNotes* notes) {
    const int nz = gw.nz;
    std::vector<double> profile(static_cast<std::size_t>(nz) + 2, gw.T_BC_now);
    HeunScratch scratch;
    const double dt_step = step_length(gw);
    const double dt_ref = reference_step(gw, dt_step);
    // The conduction form the run chose: the established one, or the finite-volume balance.
    const bool consistent = gw.opt.conduction == Conduction::consistent;
    const auto rhs = [&gw, consistent](double t, const double* y, double* dydt) {
        if (consistent)
            rhs_vertical_consistent(gw, t, y, dydt);
        else
            rhs_vertical(gw, t, y, dydt);
    };
    const auto advance = [&](int m) {
        gw.T_BC_now = gw.T_BC[static_cast<std::size_t>(m)];
        const HeunOutcome r = integrate_adaptive(scratch, nz, dt_step, 0.0, profile.data(), gw.ACCUR,
                                                 dt_ref * gw.DT_INIT, dt_ref * gw.DT_MIN, rhs);
        if (notes != nullptr) notes->add(NoteKind::solver_warning, r.warnings);
        return !r.budget_spent;
    };

    // Spin-up: the seasonal wave settles into the ground.
    for (int iy = 1; iy <= gw.year; ++iy)
        for (int m = 1; m <= gw.mon; ++m)
            for (int is = 1; is <= gw.step; ++is)
                if (!advance(m)) return false;

    // Recorded year: the profile at the end of every step, the surface row holding the
    // surface temperature of the step's month.
    int c = 0;
    for (int m = 1; m <= gw.mon; ++m) {
        for (int is = 1; is <= gw.step; ++is) {
            ++c;
            if (!advance(m)) return false;
            for (int k = 0; k <= nz + 1; ++k) gw.temp_ground(c, k) = profile[static_cast<std::size_t>(k)];
            gw.temp_ground(c, 0) = gw.T_BC_now;
        }
    }
    // The step before the first step of a year is the year's last step.
    for (int k = 0; k <= nz + 1; ++k) gw.temp_ground(0, k) = gw.temp_ground(gw.nstep_year, k);

    // The transport starts from the profile after the year's first step, in every column.
    for (int k = 0; k <= nz + 1; ++k) {
        const double t = gw.temp_ground(1, k);
        double* row = gw.temp_xz.row(k);
        for (int col = 0; col <= gw.ncol + 1; ++col) row[col] = t;
    }

    // The well returns water at the undisturbed filter-section temperature plus its change.
    gw.TEB_change = gw.TEB;
    for (int m = 1; m <= gw.mon; ++m) {
        const int s = m * gw.step;
        double sum = gw.temp_ground(s, gw.nzA + 1);
        for (int k = gw.nzA + 2; k <= gw.nzA + gw.nzH; ++k) sum += gw.temp_ground(s, k);
        double& teb = gw.TEB[static_cast<std::size_t>(m)];
        teb = teb + sum / gw.nzH;
    }
    return true;
}

double undisturbed_filter_annual_mean(const Gw& gw) {
    double sum = 0.0;
    for (int m = 1; m <= gw.mon; ++m) sum += ground_aquifer_mean(gw, m * gw.step);
    return sum / static_cast<double>(gw.mon);
}
