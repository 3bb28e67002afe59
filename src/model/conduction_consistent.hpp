#pragma once
// Conduction as a finite-volume heat balance (--conduction=consistent). Every face passes
// the heat flux of its conductance: the two half-cells between the cell centres in series,
// 1 / (d_a / (2·λ_a) + d_b / (2·λ_b)) with λ = coefficient × heat capacity the cell's
// conductivity and d the cells' sizes across the face (the harmonic mean of λ over the
// distance between the centres). Each cell divides what it receives by its own heat capacity
// times its own size, so the heat leaving one cell is exactly the heat the next one gains,
// also where the heat capacity changes at the water table. The surface temperature acts on
// the top face of layer 1 (half a layer above its centre).
//
// Sideways, a face is closed when either column is no wider than 0.01 m, or when it would
// even out the narrower column so fast that the integrator's smallest step is unstable for it:
// the explicit Heun step is stable while h·λ ≤ 2, a row of equal columns has λ up to 4·rate,
// and a step accepted at the smallest step can be up to twice as long, so a face whose rate
// times the smallest step exceeds kStiffSideways = 0.1 is closed. Across such narrow columns the
// heat evens out within a step anyway; what a closed face leaves out is a sideways flux across
// centimetre-wide columns of a plume that is metres long (idle months at very low flow).
#include <vector>

#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/heat_budget.hpp"
#include "numerics/heun.hpp"

// Rate (1/s) times the integrator's smallest step above which a sideways face is closed.
inline constexpr double kStiffSideways = 0.1;

// Factors of the consistent form, allocated once per run (only when the form is chosen) and
// refreshed in place for the widths of every step.
struct ConsistentWork {
    // gx: conductance (W/(m²·K)) of the vertical face c = 1..ncol+1 (between columns c-1 and
    //     c) in layer k at entry (c-1)·nz + k-1; 0 when the face is closed (refreshed per step).
    // inv_w: 1 / |dx(c)| for c = 0..ncol+1, 0 for a column closed sideways (refreshed per step).
    // gz: conductance of the horizontal face k = 1..nz+1 (between layers k-1 and k; face 1 is
    //     the surface) of column c at entry (c-1)·(nz+1) + k-1.
    // inv_cap: 1 / C(k) and inv_cdz: 1 / (C(k)·dz[k]) for k = 0..nz+1 (entry 0 unused).
    std::vector<double> gx, inv_w, gz, inv_cap, inv_cdz;
    double smallest_step = 0.0;  // the integrator's smallest step in the transport (s)
};

// Doubles that a ConsistentWork holds for a grid of ncol columns and nz layers.
double consistent_work_doubles(double ncol, double nz);

// Conductance (W/(m²·K)) of the horizontal face k = 1..nz+1 of column c: the surface (k = 1)
// from the top face to the centre of layer 1; 0 where either side does not conduct.
double vertical_conductance(const CheckedInputs& in, const Model& model, int c, int k);

// Sizes the work for the grid of gw and fixes the vertical factors. Throws std::bad_alloc
// when the storage cannot be had.
void prepare_consistent(const CheckedInputs& in, const Model& model, ConsistentWork& work);

// Refreshes the sideways factors for the column widths of step run.istep.
void consistent_factors(const CheckedInputs& in, const Model& model, const RunState& run, ConsistentWork& work);

// Right-hand side of the section in the consistent form: dydt[(c-1)·nz + k] for the
// temperatures y (one-based, column by column). Row nz+1 of temp_xz must hold the bottom values.
void rhs_section_consistent(const Model& model, const RunState& run, const ConsistentWork& work, double t,
                            const double* y, double* dydt);

// Conduction of one calculation step in the consistent form: sets the surface row, refreshes
// the factors and integrates state (one-based, nz·ncol temperatures) over dt_step with the
// run's integrator settings. Returns the integrator's outcome (warnings to log, budget spent).
// watch, when given, integrates the fluxes through the surface and the bottom (heat budget).
HeunOutcome conduct_consistent(const CheckedInputs& in, const Model& model, RunState& run, ConsistentWork& work,
                               HeunScratch& heun, double* state, double dt_step, double dt_ref,
                               BoundaryWatch* watch = nullptr);

// Right-hand side of the ground-temperature pre-run in the consistent form: the same faces
// as the section's, the mean surface temperature below the lowest layer.
void rhs_vertical_consistent(const CheckedInputs& in, const Model& model, const RunState& run, double t,
                             const double* y, double* dydt);
