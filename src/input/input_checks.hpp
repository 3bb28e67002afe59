#pragma once
#include "core/gw.hpp"

// Second half of reading the parameters: capture widths, the automatic step, nc_y and Gdz
// with their limits, the announcements of the output-grid values, the echo of every
// parameter, the well type and the plume estimate. Returns 0, or non-zero after writing a
// code-0 entry.
int complete_input(CheckedInputs& in, Model& model, RunState& run);
