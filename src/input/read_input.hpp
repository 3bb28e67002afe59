#pragma once
#include "core/gw.hpp"

// Reads the parameter file at path into gw, sets the fixed site values and the means, and
// finishes with the input checks (complete_input). Returns 0 on success, 1 for a file or
// input error, 2 for the grid error; on a non-zero return the log is already closed.
int read_input(Gw& gw, const char* path);
