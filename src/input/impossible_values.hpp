#pragma once
// Values of the parameter file that no real site can have: a well that draws water where it
// should return it, temperatures below absolute zero, temperature changes that no water can
// undergo, and an output window that ends before it begins.
#include <vector>

#include "core/gw.hpp"

// The physical line of the parameter file that held each value the checks below can refuse.
struct ValueLines {
    std::vector<long> QB, TEB, T_BC;  // entry m (1..mon) for period m; entry 0 is not used
    long Gdx = 0, minx_out = 0, maxx_out = 0;
};

// Refuses, in the order of the file:
// - a negative flow rate QB[m] (the well returns water; a rate below the zero threshold in
//   magnitude counts as an idle well);
// - a temperature change |TEB[m]| above kMaxReturnChange;
// - a surface temperature T_BC[m] below absolute zero or above kMaxSurfaceTemperature;
// - a change TEB[m] that puts the returned water below absolute zero even over the warmest
//   surface temperature (the undisturbed aquifer never gets warmer than that);
// - an output spacing Gdx above kMaxAnomalyLength;
// - with --strict only, a downstream limit maxx_out upstream of the upstream limit minx_out,
//   when both are given (without --strict the run goes on after a warning on standard error:
//   minx_out plays no part in the output grid).
// Expects TEB to hold the changes as read. Returns 0, or 1 after a code-0 entry that names
// the line and the value (the log is then closed).
int refuse_impossible_values(const CheckedInputs& in, RunState& run, const RunOptions& opt, const ValueLines& lines);
