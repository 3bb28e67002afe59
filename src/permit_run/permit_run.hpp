#pragma once
// The permit run of a project folder in one process: the site file and the limits file checked
// first, the site values of the parameter file checked to be the ones the model will use, the
// model run with the permit settings, then the report with the permit checks and the map files.
#include "permit_run/permit_options.hpp"

namespace permit_run {

// Does the permit run of opt.dir, tells the person each step with its time on standard error
// and ends with the verdict there; standard output lists the files written. Returns the exit
// status (kEveryLimitPasses, kRefused, kLimitFails).
int run_permit(const PermitOptions& opt);

}  // namespace permit_run
