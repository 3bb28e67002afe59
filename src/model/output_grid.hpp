#pragma once
// The regular output grid along x on which every result along the flow path is reported,
// and the values that a grid point takes from the moving columns.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

struct OutputGrid {
    double x_first = 0;  // first point (m): a whole multiple of Gdx, 0 or negative
    int x_count = 0;     // number of points
    double x_last = 0;   // last point (m); equals x_first when the grid is empty
};

// Computes the grid from Bmax, Gdx, maxx_out and ncol_up. Points are x_first, x_first + Gdx,
// ... formed by repeated addition, up to and including maxx_out.
OutputGrid make_output_grid(const CheckedInputs& in, const Model& model);

// Tells, before the grid is first enumerated, whether the grid along the flow (from the upstream
// stagnation point at the peak flow to maxx_out) and the lateral profile of the plan view
// (0.5·Bmax across the flow) each have at most kMaxOutputPoints points of spacing Gdx.
// The output grid is too large because of the well's capture width alone: the points across
// half of Bmax, or along from the upstream stagnation point to the well, exceed the limit. The
// regional flow is then too weak to carry the well's water in the way the model describes.
bool capture_width_overflows_output_grid(const CheckedInputs& in, const Model& model);
bool output_grid_fits(const CheckedInputs& in, const Model& model);

// Undisturbed mean temperature of the filter layers at step s of the year.
double ground_aquifer_mean(const Model& model, int s);

// Temperature at x in layer k (0..nz) at step row s of the year: the undisturbed value at or
// upstream of the first column, quadratic interpolation between columns, 0.0 beyond the last.
double section_value(const Model& model, const RunState& run, double x, int k, int s);

// Filter-layer mean temperature at x at the end of month m of the final year, placed among
// the columns of step m·step like section_value.
double monthly_mean_value(const CheckedInputs& in, const Model& model, const RunState& run, double x, int m);

// Stores the filter-layer means of every column for month m (row m of temp_mean_xmon).
void store_monthly_means(const Model& model, RunState& run, int m);

// Quadratic interpolation of the stored monthly means of month m through columns e, e+1,
// e+2 of step s; the value of column e when the first two nodes coincide. An order other
// than 3 is an internal error: a fatal numerical stop (NumericalStop).
double interp_monthly_mean(const Model& model, const RunState& run, int s, int m, double x, int e, int order);
