#pragma once
// Where the grid, not the physics, sets the answer: what a run's grid and calendar make of the
// anomaly, measured after the run. Numbers only; the driver words and prints them.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// A column longer than this share of the 1 K extent resolves the anomaly's front too coarsely.
inline constexpr double kColumnShareOfExtent = 0.1;
// The model's water table and filter thickness may differ from the input's by this much (m).
inline constexpr double kDepthTolerance = 0.1;
// Steps a year the search for a resolving calendar goes up to.
inline constexpr int kMostStepsSearched = 100000;

struct GridFindings {
    // The longest column downstream of the well that lies within the extent (m), and the
    // calculation steps per period that would make it at most the share of the extent (0
    // when none up to the cap does; then steps_a_year_needed says how many steps a year would).
    double longest_column = 0.0;
    int step_needed = 0;
    long steps_a_year_needed = 0;
    bool column_too_long = false;
    // The automatic step reached its cap: the extent depends on the month calendar.
    bool step_at_cap = false;
    // Water table depth and filter thickness of the model and of the input (m).
    double model_water_table = 0.0, input_water_table = 0.0;
    double model_filter = 0.0, input_filter = 0.0;
    bool water_table_moved = false, filter_changed = false;
    // The idle months' layout ends (m downstream of the well) inside the anomaly.
    double idle_end = 0.0;
    bool idle_ends_inside = false;
};

// Findings for the run's grid against the 1 K extent of its final year (m; not positive when
// none was found).
GridFindings grid_findings(const CheckedInputs& in, const Model& model, double extent);
