#pragma once
#include "core/gw.hpp"
#include "input/read_input.hpp"

// Builds the model of a run: log banner, parameter file, layer counts, arrays, conduction
// coefficients, undisturbed ground temperature and column geometry. Returns 0 when the model
// is ready, otherwise the non-zero result code with its code-0 entry in the log.
int setup_model(Gw& gw, const ParameterFile& input);
