#pragma once
// Runs varn in many case folders, at most `jobs` at a time, each as its own process. A folder
// whose outputs are already complete is skipped, so an interrupted study resumes where it
// stopped.
#include <functional>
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

// While it lives, the stop signals (SIGTERM, SIGINT, SIGHUP, SIGQUIT) do not end varn-study: run_cases passes them on to the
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

// Waits while another program (a varn or varn-report left running, or one started by hand)
// holds the lock of case folder `dir`, saying so on standard error, so that its files are not
// removed or mixed with a new run's. False when a stop signal ended the wait.
bool wait_for_case_folder(const std::string& dir);

// Runs jobs 0..count-1 as child processes, at most `jobs` at a time, in order: start(i) starts
// job i and returns its pid, or -1 when it started none (having noted why); ended(i, ending)
// takes each started job's end; `looked` (may be empty) is called after every look at the
// running ones. A caught stop signal is passed on to the running jobs; no more start, and the
// running ones are waited for, so that none goes on writing after the study has ended.
void run_children(std::size_t count, int jobs, const std::function<pid_t(std::size_t)>& start,
                  const std::function<void(std::size_t, const Ending&)>& ended,
                  const std::function<void()>& looked = {});

// Each case runs `varn` with `options`; `progress` draws the bar on standard error. After a
// caught stop signal no case is started.
PoolReport run_cases(const std::string& varn, const std::vector<std::string>& options,
                     const std::vector<std::string>& dirs, int jobs, bool progress);

// Number of cores this process may use, at least 1.
int default_jobs();

}  // namespace study
