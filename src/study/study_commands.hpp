#pragma once
// The three commands of varn-study. Each returns the program's exit status: 0 all well, 1 a
// case failed, cases are missing or the design has no trustworthy answer, 2 bad input (found
// before any case runs).
#include "study/study_args.hpp"

namespace study {

int run_sweep(const StudyArgs& args);
int run_sample(const StudyArgs& args);
int run_design(const StudyArgs& args);
int run_collect(const StudyArgs& args);

// The whole program: parses the command line and runs the command.
int study_main(int argc, const char* const* argv);

}  // namespace study
