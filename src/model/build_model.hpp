#pragma once
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/model_notes.hpp"
#include "model/setup_check.hpp"

// What the set-up after the parameter file found: how far it got, the fault that stopped it,
// and the integrator's warnings of the ground-temperature pre-run.
struct ModelBuild {
    SetupCheck check;             // the fault that ended the set-up; none when the model is ready
    bool layers_counted = false;  // the layer counts are set
    bool allocated = false;       // the model arrays are allocated
    ModelNotes notes;             // found by the pre-run
    bool ok() const { return check.ok(); }
};

// Everything of the set-up after the parameter file: counts, layering, arrays, coefficients,
// undisturbed ground temperature and column geometry, up to the first fault.
ModelBuild build_model(CheckedInputs& in, Model& model, RunState& run, const RunOptions& opt);
