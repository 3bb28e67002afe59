#pragma once
// Carrying the temperature field from one step's column positions to the next: column search
// by bisection and three-point interpolation between the columns.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// Locates x among the column positions x_step(1..ncol, s). Returns 0 when x lies at or
// before the first column, ncol when beyond the last, otherwise the column f after which x
// lies (x in (x_step(f), x_step(f+1)] on an ascending row).
int find_column(const Model& model, double x, int s);

// Quadratic through columns f, f+1, f+2 of step s in layer k, evaluated at x. An order other
// than 3 is an internal error: a fatal numerical stop (NumericalStop).
double pppint(const Model& model, const RunState& run, int s, double x, int f, int order, int k);

// Replaces every column's temperatures by their values at the column positions of step
// istep, taken from the field as it stood in the geometry of step istep - 1.
void remap_columns(const Model& model, RunState& run, int istep);
