#include "model/ground_temperature.hpp"

#include <cstddef>
#include <vector>

#include "model/conduction_form.hpp"
#include "model/step_length.hpp"
#include "numerics/scalar.hpp"
#include "numerics/heun.hpp"
#include "model/output_grid.hpp"

void rhs_vertical(const CheckedInputs& in, const Model& model, const RunState& run, double /*t*/, const double* y,
                  double* dydt) {
    for (int i = 1; i <= model.nz; ++i) dydt[i] = vertical_exchange(in, model, run, y, i);
}

bool ground_temperature(CheckedInputs& in, Model& model, RunState& run, ModelNotes* notes) {
    const int nz = model.nz;
    std::vector<double> profile(static_cast<std::size_t>(nz) + 2, run.T_BC_now);
    HeunScratch scratch;
    const double dt_step = step_length(in);
    const double dt_ref = reference_step(in, dt_step);
    // The conduction form the model was built with.
    const ConductionForm& form = conduction_of(model);
    const auto advance = [&](int m) {
        run.T_BC_now = in.T_BC[static_cast<std::size_t>(m)];
        const HeunOutcome r = form.vertical_step(in, model, run, scratch, profile.data(), dt_step, dt_ref);
        if (notes != nullptr) notes->add(NoteKind::solver_warning, r.warnings);
        return !r.budget_spent;
    };

    // Spin-up: the seasonal wave settles into the ground.
    for (int iy = 1; iy <= in.year; ++iy)
        for (int m = 1; m <= in.mon; ++m)
            for (int is = 1; is <= in.step; ++is)
                if (!advance(m)) return false;

    // Recorded year: the profile at the end of every step, the surface row holding the
    // surface temperature of the step's month.
    int c = 0;
    for (int m = 1; m <= in.mon; ++m) {
        for (int is = 1; is <= in.step; ++is) {
            ++c;
            if (!advance(m)) return false;
            for (int k = 0; k <= nz + 1; ++k) model.temp_ground(c, k) = profile[static_cast<std::size_t>(k)];
            model.temp_ground(c, 0) = run.T_BC_now;
        }
    }
    // The step before the first step of a year is the year's last step.
    for (int k = 0; k <= nz + 1; ++k) model.temp_ground(0, k) = model.temp_ground(model.nstep_year, k);

    // The transport starts from the profile after the year's first step, in every column.
    for (int k = 0; k <= nz + 1; ++k) {
        const double t = model.temp_ground(1, k);
        double* row = run.temp_xz.row(k);
        for (int col = 0; col <= model.ncol + 1; ++col) row[col] = t;
    }

    // The well returns water at the undisturbed filter-section temperature plus its change.
    model.TEB_change = in.TEB;
    for (int m = 1; m <= in.mon; ++m) {
        const int s = m * in.step;
        double sum = model.temp_ground(s, model.nzA + 1);
        for (int k = model.nzA + 2; k <= model.nzA + model.nzH; ++k) sum += model.temp_ground(s, k);
        double& teb = in.TEB[static_cast<std::size_t>(m)];
        teb = teb + sum / model.nzH;
    }
    return true;
}

double undisturbed_filter_annual_mean(const CheckedInputs& in, const Model& model) {
    double sum = 0.0;
    for (int m = 1; m <= in.mon; ++m) sum += ground_aquifer_mean(model, m * in.step);
    return sum / static_cast<double>(in.mon);
}
