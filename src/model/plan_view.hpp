#pragma once
// The anomaly seen from above: ellipse axes, hydraulic half-widths and the monthly warm and
// cold half-width rows along the output grid. Numbers only; the result writer prints them.
#include <vector>

#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/model_notes.hpp"
#include "model/output_grid.hpp"

struct EllipseAxes {
    double LX = 0;                         // along the flow, m
    double LY = 0;                         // across the flow, m
    bool integrator_budget_spent = false;  // a lateral conduction gave up: the axes are not to be used
    ModelNotes notes;                      // found while measuring them, for the log
};

// Pass A: the axes from the first warm or cold interval of every pumping month.
EllipseAxes ellipse_axes(const CheckedInputs& in, Model& model, const RunState& run, const OutputGrid& grid);

// Half-width of the zone of well water at the peak flow at every grid point (x_count values);
// a half-width that cannot be found adds a plan-view fault to notes (when given).
std::vector<double> hydraulic_halfwidths(const CheckedInputs& in, const Model& model, const OutputGrid& grid,
                                         ModelNotes* notes = nullptr);

// Draws the half-ellipses of aspect ratio `ratio` (width across over length along the flow)
// over the intervals starts[i]..ends[i], i = 1..k, into half_width (slots 0..x_count + 1; slot
// j is measured at x_first + j·Gdx), keeping the larger width where they overlap. Slots that
// an interval reaches outside 0..x_count + 1 are skipped.
void draw_half_ellipses(const CheckedInputs& in, const OutputGrid& grid, double ratio, int k, const double* starts,
                        const double* ends, std::vector<double>& half_width);

// Pass B for month m: the half-widths of the warm and of the cold anomaly at every grid point
// (x_count values each, grid point 1 first).
void monthly_halfwidths(const CheckedInputs& in, const Model& model, const RunState& run, const OutputGrid& grid,
                        const EllipseAxes& axes, int m, std::vector<double>& warm, std::vector<double>& cold);
