#pragma once
// The authority's limits (the limits file that the aquifer's site file names) judged per system
// with what only the area knows: the returned water's change as the system runs in the area
// (its TEB moved by the feedback) and the change at its intake caused by every system together.
// The limits that rest on a system's own run alone (extent, receptors, return temperature) are
// varn-report's, on the system's case folder, and are named as not judged here.
#include <optional>
#include <string>
#include <vector>

#include "area/area_table.hpp"
#include "area/interference.hpp"
#include "permit/limits.hpp"

namespace area {

struct SystemVerdict {
    std::string system;
    std::string limit;
    double limit_value = 0.0;
    std::optional<double> value;  // the largest over the months, signed; empty when not judged
    int worst_month = 0;          // 0 when not judged
    bool pass = false;
    std::string note;  // why a limit is not judged here
};

// Per system (in the order of `systems`), per limit (in the file's order). `returned[s][m]` is
// the returned water's change against the undisturbed aquifer in month m, NaN in a month the
// well does not run.
std::vector<SystemVerdict> area_verdicts(const std::vector<permit::LimitSpec>& limits,
                                         const std::vector<System>& systems, const Interference& in,
                                         const std::vector<std::vector<double>>& returned);

// verdicts.csv: system,limit,limit_value,value,worst_month,verdict with verdict pass, fail or
// "not judged: REASON".
std::string verdicts_csv(const std::vector<SystemVerdict>& v);

}  // namespace area
