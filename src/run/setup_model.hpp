#pragma once
#include "core/gw.hpp"

// Builds the model of a run: log banner, parameter file, layer counts, arrays, conduction
// coefficients, undisturbed ground temperature and column geometry. Returns 0 when the model
// is ready, otherwise the non-zero result code (the log is then closed).
int setup_model(Gw& gw, const char* path);
