#pragma once
#include "core/gw.hpp"

// One complete run: opens log.txt and the result file, sets the model up from the parameter
// file, runs the transport over year + 1 years, evaluates the last two and writes the
// result file. Returns 0 after a complete run, 1 for a file or input error, 2 for the grid error.
int run_simulation(Gw& gw, const char* input_path, const char* result_path);
