#pragma once
// varn's run as the program makes it, after its command line is read.
#include "core/run_options.hpp"

// Enters the run folder, runs the model on varn_input.txt there with the options chosen, tells
// the person what the log holds for them and prints the result line; the exit status: the
// result code, 1 after a fatal numerical stop, 2 when the folder cannot be entered or the
// fields file cannot be prepared (no file touched).
int run_program(const RunOptions& options);
