#pragma once
// The model set-up of a run and the log entries of what the model found: the model computes
// and returns its findings, and these functions write them.
#include "core/gw.hpp"
#include "input/read_input.hpp"
#include "model/build_model.hpp"
#include "model/model_notes.hpp"
#include "model/setup_check.hpp"

// Builds the model of a run: log banner, parameter file, layer counts, arrays, conduction
// coefficients, undisturbed ground temperature and column geometry. Returns 0 when the model
// is ready, otherwise the non-zero result code with its code-0 entry in the log.
int setup_model(Gw& gw, const ParameterFile& input);

// The log entries of a model build in the order the set-up reached them: the layer counts, the
// grid sizes, the pre-run's warnings and the code-0 entry of its fault. Returns 0, or 1 after
// the fault's entry.
int log_model_build(Gw& gw, const ModelBuild& build);

// The code-0 entry of a set-up fault; returns 1, or 0 (and writes nothing) for none.
int log_setup_fault(Gw& gw, const SetupCheck& check);

// One log entry for every note, in the order found.
void log_notes(Gw& gw, const ModelNotes& notes);
