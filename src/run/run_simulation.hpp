#pragma once
#include "core/gw.hpp"
#include "core/numerical_stop.hpp"
#include "run/run_end.hpp"
#include "run/run_folder.hpp"

// One complete run in the folder of `files`: takes the folder's lock, opens the parameter
// file, the log and the result file, sets the model up, runs the transport over year + 1
// years, evaluates the last two and writes the result file, which takes its final name only
// when it is complete. Result code 0 after a complete run, 1 for a file, input or write
// error, 2 for the grid error. A fatal numerical stop leaves as a NumericalStop, with the
// files still open: the caller hands it to end_after_stop.
RunEnd run_simulation(Gw& gw, RunFolder& files);

// Ends a run that a fatal numerical stop interrupted: the stop's code-0 entry in the log, an
// empty result file, the log closed.
RunEnd end_after_stop(Gw& gw, RunFolder& files, const NumericalStop& stop);

// Called after every calculation step and every month of the plan view when set; a program that
// runs many runs in one process (the fuzz target) bounds a run's time by throwing a
// NumericalStop from it, which ends the run as a fatal stop would. Not set in varn itself.
using StepHook = void (*)();
void set_step_hook(StepHook hook);
