#pragma once
// Runs varn in many case folders, at most `jobs` at a time, each as its own process. A folder
// whose outputs are already complete is skipped, so an interrupted study resumes where it
// stopped.
#include <optional>
#include <string>
#include <vector>

#include "study/process.hpp"

namespace study {

struct PoolReport {
    std::vector<std::optional<Ending>> endings;  // per folder; empty for a skipped folder
    int skipped = 0;
    int ran = 0;
};

// `progress` draws the bar on standard error.
PoolReport run_cases(const std::string& varn, const std::vector<std::string>& dirs, int jobs, bool progress);

// Number of cores this process may use, at least 1.
int default_jobs();

}  // namespace study
