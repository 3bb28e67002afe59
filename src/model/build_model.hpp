#pragma once
#include "core/gw.hpp"

// Everything of the set-up after the parameter file: counts, layering, arrays,
// coefficients, undisturbed ground temperature and column geometry. Returns 0 when the
// model is ready, otherwise 1 after the code-0 entry.
int build_model(Gw& gw);
