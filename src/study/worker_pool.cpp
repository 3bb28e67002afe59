#include "study/worker_pool.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <filesystem>
#include <cstdio>
#include <thread>

#include "core/file_names.hpp"
#include "core/folder_lock.hpp"
#include "study/case_outputs.hpp"
#include "study/progress.hpp"

namespace study {

namespace {

// How long the pool sleeps between looks at its running cases.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

bool failed(const Ending& e) { return !e.exited || e.status != 0; }

volatile sig_atomic_t g_stop_signal = 0;

extern "C" void note_stop_signal(int sig) { g_stop_signal = sig; }

struct sigaction g_earlier[std::size(kStopSignals)];

}  // namespace

StopSignals::StopSignals() {
    g_stop_signal = 0;
    struct sigaction act {};
    act.sa_handler = note_stop_signal;
    sigemptyset(&act.sa_mask);
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k) ::sigaction(kStopSignals[k], &act, &g_earlier[k]);
}

StopSignals::~StopSignals() {
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k) ::sigaction(kStopSignals[k], &g_earlier[k], nullptr);
}

int caught_stop_signal() { return g_stop_signal; }

bool wait_for_case_folder(const std::string& dir) {
    folder_lock::FolderLock lock;
    std::string why;
    if (lock.acquire_existing(dir, why) || !lock.busy()) return true;
    std::fprintf(stderr,
                 "varn-study: %s: a varn or varn-report is still working there (it holds %s); waiting for it to end\n",
                 dir.c_str(), (std::filesystem::path(dir) / folder_lock::kLockName).c_str());
    return lock.wait_existing(dir, why) || !lock.busy();
}

int default_jobs() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

void run_children(std::size_t count, int jobs, const std::function<pid_t(std::size_t)>& start,
                  const std::function<void(std::size_t, const Ending&)>& ended, const std::function<void()>& looked) {
    struct Running {
        pid_t pid;
        std::size_t index;
    };
    std::vector<Running> running;
    const std::size_t most = jobs > 0 ? static_cast<std::size_t>(jobs) : 1;
    std::size_t next = 0;
    bool passed_on = false;
    while (next < count || !running.empty()) {
        if (const int sig = g_stop_signal; sig != 0 && !passed_on) {
            // Stopped: the running jobs get the same signal and are waited for; no more start.
            for (const Running& r : running) ::kill(r.pid, sig);
            passed_on = true;
            next = count;
        }
        while (running.size() < most && next < count) {
            const std::size_t i = next++;
            const pid_t pid = start(i);
            if (pid >= 0) running.push_back({pid, i});
        }
        bool any = false;
        for (std::size_t k = 0; k < running.size();) {
            Ending e;
            if (poll_child(running[k].pid, false, e)) {
                ended(running[k].index, e);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
                any = true;
            } else {
                ++k;
            }
        }
        if (looked) looked();
        if (!any && !running.empty()) std::this_thread::sleep_for(kPollInterval);
    }
}

PoolReport run_cases(const std::string& varn, const std::vector<std::string>& options,
                     const std::vector<std::string>& dirs, int jobs, bool progress) {
    PoolReport report;
    report.endings.resize(dirs.size());
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (case_complete(dirs[i]))
            ++report.skipped;
        else
            todo.push_back(i);
    }
    if (progress && report.skipped > 0)
        std::fprintf(stderr, "varn-study: %d of %zu cases are complete already and are not run again\n", report.skipped,
                     dirs.size());
    Progress bar(static_cast<int>(todo.size()), stderr);

    // Cases that run side by side share the processors already: each runs on one thread.
    std::vector<std::string> args = options;
    if (jobs > 1 && todo.size() > 1) args.push_back("--threads=1");
    const auto start = [&](std::size_t t) -> pid_t {
        const std::size_t i = todo[t];
        // A case that runs again starts without the outputs of an earlier, unfinished run, so
        // that none of them can be taken for this run's.
        // A varn left running in the folder (by a study that was killed, or started by hand)
        // ends before its outputs go; a stop signal during the wait starts nothing.
        if (!wait_for_case_folder(dirs[i])) return -1;
        std::error_code ec;
        for (const char* name : kCaseOutputs) std::filesystem::remove(std::filesystem::path(dirs[i]) / name, ec);
        std::string error;
        const pid_t pid = start_in(varn, args, dirs[i], file_names::kCaseStdout, file_names::kCaseStderr, error);
        ++report.ran;
        bar.started();
        if (pid < 0) {
            std::fprintf(stderr, "varn-study: %s: %s\n", dirs[i].c_str(), error.c_str());
            report.endings[i] = Ending{true, 127};
            bar.finished(true);
        }
        return pid;
    };
    const auto ended = [&](std::size_t t, const Ending& e) {
        report.endings[todo[t]] = e;
        bar.finished(failed(e));
    };
    run_children(todo.size(), jobs, start, ended, [&] {
        if (progress) bar.show();
    });
    if (progress) bar.close();
    return report;
}

}  // namespace study
