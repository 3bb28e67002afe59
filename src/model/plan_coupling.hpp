#pragma once
// The plan field's ties to the vertical section: the rate at which the section's filter layers
// pass their heat to the layers above and below, and the plan's set-up from the run's record.
// Numbers only.
#include <optional>
#include <string>
#include <vector>

#include "core/gw.hpp"
#include "model/plan_field.hpp"

// At the current month end of the section (consistent form): the heat the filter layers pass
// to the layers above and below per second, over the heat they hold against the undisturbed
// ground (1/s), both summed over the section's columns. 0 when they hold next to no heat or take
// heat back; rounded to six significant digits, so that a warm and a cold run, whose sections
// differ only in the last bits, give the plan the same rate.
double filter_exchange_rate(const Gw& gw);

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
PlanReach plan_reach(const Gw& gw, double extent, const std::optional<PairWell>& extraction);

// The set-up of the plan field for the run in gw: its aquifer, calendar, returned changes and
// the given exchange rates (1..mon), on the grid of `grid`.
PlanSetup plan_setup(const Gw& gw, const PlanGrid& grid, const std::optional<PairWell>& extraction,
                     const std::vector<double>& loss_rate);

// One line naming the method and its sources, for the fields file.
std::string plan_method_line();
