#pragma once
// The plan field at filter depth seen from the run (--conduction=consistent): the plan computed
// after the time loop, what the model cannot represent said on standard error, and the field
// handed to the fields file.
#include <optional>
#include <string>
#include <vector>

#include "core/gw.hpp"
#include "fields/fields_recorder.hpp"
#include "model/plan_field.hpp"

struct PlanOutcome {
    PlanResult field;
    std::string note;  // what the model cannot represent at this site; empty when nothing
};

// True when the run computes the plan field.
bool plan_field_on(const Gw& gw);

// Computes the plan field after the time loop, reading the site file of the run folder for the
// extraction well and the placement. Notes go to standard error; with a recorder the field goes
// into it. Throws std::bad_alloc when the storage cannot be had.
PlanOutcome compute_run_plan(const Gw& gw, FieldsRecorder* fields);
