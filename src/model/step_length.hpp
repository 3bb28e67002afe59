#pragma once
#include "core/constants.hpp"
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// Length of one calculation step (s): a period's length rounded to double, divided by step.
inline double step_length(const CheckedInputs& in) { return (varn::kSecondsPerYear / in.mon) / in.step; }

// The integrator's reference step (s): the step length, capped at DT_MAX.
inline double reference_step(const CheckedInputs& in, double dt_step) {
    return dt_step > in.DT_MAX ? in.DT_MAX : dt_step;
}
