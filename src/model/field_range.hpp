#pragma once
// The temperatures a sound run can reach. Conduction, the advective shift and the sideways
// mixing only average temperatures that are already there, so the section can never leave
// the span of the undisturbed ground, the surface and the water the well returns. A field
// far outside that span comes from an integrator that accepted unstable steps.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

struct TemperatureRange {
    double low = 0;   // °C
    double high = 0;  // °C
};

// Span of the undisturbed ground temperatures (every step of the year, every layer), the
// surface temperatures T_BC[1..mon] and the return temperatures TEB[1..mon]. Needs the
// set-up: temp_ground filled and TEB turned into water temperatures.
TemperatureRange physical_range(const CheckedInputs& in, const Model& model);

// The range widened by the error that a sound run may carry beyond it: kFieldMargin kelvin
// plus kFieldMarginShare of the range's width on either side.
TemperatureRange tolerated_range(const TemperatureRange& physical);

// The section temperature (columns 1..ncol, layers 0..nz+1) farthest outside the tolerated
// range of physical_range(in, model); outside is false when every one lies inside. Checked at month
// ends, not per step: an unstable integration grows by a factor per step and is far outside
// long before a month is over.
struct FieldExcursion {
    bool outside = false;
    double value = 0;           // the temperature farthest outside, °C
    TemperatureRange physical;  // the range before its margin
};
FieldExcursion field_excursion(const CheckedInputs& in, const Model& model, const RunState& run);
