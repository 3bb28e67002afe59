#pragma once
// Conduction as a finite-volume balance (--conduction=consistent): every face passes the same
// flux as in the established form, twice the harmonic mean of the two coefficients over twice
// the distance between the cell centres, but each cell divides what it receives by its own
// size: by its thickness dz[k] vertically and by its own width |dx_step(c, s)| sideways. The
// diffusivity the model applies is then the material's own, whatever Gdz and the column
// widths are. A column no wider than 0.01 m takes part in no sideways exchange, so the
// integrator's step does not collapse at the narrow columns near the stagnation point.
#include <vector>

#include "core/gw.hpp"
#include "numerics/heun.hpp"

// Factors of the consistent form, allocated once per run (only when the form is chosen) and
// refreshed in place for the widths of every step.
struct ConsistentWork {
    // gx: sideways factor of the vertical face c = 1..ncol+1 (between columns c-1 and c) in
    //     layer k at entry (c-1)·nz + k-1: H(D(c-1,k), D(c,k)) / (|dx(c-1)| + |dx(c)|), 0 when
    //     either column is closed (refreshed per step).
    // inv_w: 1 / |dx(c)| for c = 0..ncol+1, 0 for a closed column (refreshed per step).
    // gz: vertical factor of the horizontal face k = 1..nz+1 (between layers k-1 and k) of
    //     column c at entry (c-1)·(nz+1) + k-1: H(D(c,k-1), D(c,k)) / (dz[k-1] + dz[k]).
    // inv_dz: 1 / dz[k] for k = 0..nz+1.
    std::vector<double> gx, inv_w, gz, inv_dz;
};

// Doubles that a ConsistentWork holds for a grid of ncol columns and nz layers.
double consistent_work_doubles(double ncol, double nz);

// Sizes the work for the grid of gw and fixes the vertical factors. Throws std::bad_alloc
// when the storage cannot be had.
void prepare_consistent(const Gw& gw, ConsistentWork& work);

// Refreshes the sideways factors for the column widths of step gw.istep.
void consistent_factors(const Gw& gw, ConsistentWork& work);

// Right-hand side of the section in the consistent form: dydt[(c-1)·nz + k] for the
// temperatures y (one-based, column by column). The surface row of temp_xz must hold the
// surface temperature in force and row nz+1 the bottom values.
void rhs_section_consistent(const Gw& gw, const ConsistentWork& work, double t, const double* y, double* dydt);

// Conduction of one calculation step in the consistent form: sets the surface row, refreshes
// the factors and integrates state (one-based, nz·ncol temperatures) over dt_step with the
// run's integrator settings. Returns the integrator's outcome (warnings to log, budget spent).
HeunOutcome conduct_consistent(Gw& gw, ConsistentWork& work, HeunScratch& heun, double* state, double dt_step,
                       double dt_ref);

// Right-hand side of the ground-temperature pre-run in the consistent form: the vertical
// exchange of each layer divided by its thickness.
void rhs_vertical_consistent(const Gw& gw, double t, const double* y, double* dydt);
