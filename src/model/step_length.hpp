#pragma once
#include "core/constants.hpp"
#include "core/gw.hpp"

// Length of one calculation step (s): a period's length rounded to double, divided by step.
inline double step_length(const Gw& gw) { return (varn::kSecondsPerYear / gw.mon) / gw.step; }

// The integrator's reference step (s): the step length, capped at DT_MAX.
inline double reference_step(const Gw& gw, double dt_step) { return dt_step > gw.DT_MAX ? gw.DT_MAX : dt_step; }
