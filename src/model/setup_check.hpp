#pragma once
// The outcome of a step of the model set-up: what it found that ends the run. The run driver
// writes the matching log entry.

// What the set-up of the model found that ends the run; none when the model can be built.
enum class SetupFault {
    none,
    storage,            // the arrays need more memory than there is, or a count beyond an int
    no_filter_layer,    // the filter section rounds to no layer
    negative_zone,      // a zone has a negative layer count
    integrator_budget,  // the ground-temperature pre-run spent the integrator's trial budget
    upstream_columns,   // the upstream chain needs more columns than the grid has
};

struct SetupCheck {
    SetupFault fault = SetupFault::none;
    double bytes = 0;  // storage: the run's need (bytes)
    bool ok() const { return fault == SetupFault::none; }
};
