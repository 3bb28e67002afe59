#pragma once
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// Signed displacement (m) of a water parcel on the flow line through the well that starts
// at x0 and moves for dt seconds with the pore velocity of the well's radial flow (rate Q,
// m³/s, spread over the filter section) superposed on the regional flow. Positive
// downstream; 0 where the parcel does not move (at or beyond the upstream stagnation point).
double travel_distance(const CheckedInputs& in, double Q, double x0, double dt);
