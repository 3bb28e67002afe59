#pragma once
// The undisturbed ground temperature: vertical conduction through all layers, driven at the
// surface by the monthly temperature, before any water is pumped.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/model_notes.hpp"
#include "numerics/scalar.hpp"

// Heat that layer i of the profile y[1..nz] exchanges with its neighbours, per unit of its
// coefficient: twice the harmonic mean over twice the distance between the layer centres, times
// the temperature difference, from above and from below. The surface temperature in force lies
// above the top layer, the mean surface temperature below the lowest; the coefficients are
// those of column 1 of the section.
inline double vertical_exchange(const CheckedInputs& in, const Model& model, const RunState& run, const double* y,
                                int i) {
    const int nz = model.nz;
    const double* dz = model.dz.data();
    const double a_up = model.diff_xz(1, i - 1);
    const double a = model.diff_xz(1, i);
    const double a_down = model.diff_xz(1, i + 1);
    const double T_up = i == 1 ? run.T_BC_now : y[i - 1];
    const double T_down = i == nz ? in.T_BCm : y[i + 1];
    return harmonic2(a_up, a) / (dz[i - 1] + dz[i]) * (T_up - y[i]) +
           harmonic2(a, a_down) / (dz[i] + dz[i + 1]) * (T_down - y[i]);
}

// Right-hand side of the vertical conduction for the nz layer temperatures y[1..nz]: the
// surface temperature in force above the top layer, the mean surface temperature below the
// lowest; the coefficients of column 1 of the section.
void rhs_vertical(const CheckedInputs& in, const Model& model, const RunState& run, double t, const double* y,
                  double* dydt);

// The pre-run: spin-up over `year` years, then one recorded year that fills temp_ground
// (column 0 a copy of the year's last step), the initial field temp_xz, and turns the
// monthly temperature changes TEB of the well into the temperatures of the returned water.
// Returns false, at once, when a step of the pre-run spent the integrator's trial budget.
// Adds the integrator's warnings to notes, when given.
bool ground_temperature(CheckedInputs& in, Model& model, RunState& run, ModelNotes* notes = nullptr);

// Annual mean of the undisturbed filter-layer temperature: the mean over the months of the
// filter-layer mean at each month's last step of the recorded year, the temperature the
// well's returned water is measured against (°C). Needs the pre-run.
double undisturbed_filter_annual_mean(const CheckedInputs& in, const Model& model);
