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

// While it lives, SIGTERM and SIGINT do not end varn-study: run_cases passes them on to the
// cases that run, starts no more and waits for the running ones, so that no case goes on
// writing after the study has ended. The earlier handlers come back when it goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

// The stop signal caught since the last StopSignals began; 0 when none.
int caught_stop_signal();

// Each case runs `varn` with `options`; `progress` draws the bar on standard error. After a
// caught stop signal no case is started.
PoolReport run_cases(const std::string& varn, const std::vector<std::string>& options,
                     const std::vector<std::string>& dirs, int jobs, bool progress);

// Number of cores this process may use, at least 1.
int default_jobs();

}  // namespace study
