#pragma once
// The plan field's ties to the vertical section: the rate at which the section's filter layers
// pass their heat to the layers above and below, and the plan's set-up from the run's record.
// Numbers only.
#include <optional>
#include <string>
#include <vector>

#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/plan_field.hpp"

// The rate (1/s) at which the filter section passes its heat to the layers above and below in
// each period 1..mon (entry 0 unused): the heat that leaves the filter layers over the period
// divided by the heat they hold, both integrated over the period in the final year, in one
// column of the section's own layers and conductances whose filter layers take the returned
// water's change while the well pumps and are left to themselves while it is idle. The column
// is linear in the change, so a warm and a cold calendar give the same rates exactly. 0 in a
// period whose filter layers hold no heat, or take heat back.
std::vector<double> filter_exchange_rates(const CheckedInputs& in, const Model& model);

// The extraction well of the pair in the plan frame (m): x along the flow from the return well,
// y to the left of the flow.
struct PairWell {
    double x = 0.0, y = 0.0;
};

// The plan's reach around the well (m): upstream, downstream and half across the flow, from the
// capture width and thermal radius at the peak rate, the section's 1 K extent `extent` (m; within
// the output window) and the conduction of a year; widened to hold the extraction well.
struct PlanReach {
    double upstream = 0.0, downstream = 0.0, half_width = 0.0;
};
PlanReach plan_reach(const CheckedInputs& in, double extent, const std::optional<PairWell>& extraction);

// The set-up of the plan field for the run in gw: its aquifer, calendar, returned changes and
// the given exchange rates (1..mon), on the grid of `grid`.
PlanSetup plan_setup(const CheckedInputs& in, const Model& model, const PlanGrid& grid,
                     const std::optional<PairWell>& extraction, const std::vector<double>& loss_rate);

// One line naming the method and its sources, for the fields file.
std::string plan_method_line();
