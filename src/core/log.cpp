/*
 * Writes the run's log and keeps the first failure in the run state, so entries need no check of
 * their own and closing the log reports the outcome of them all. Each entry is flushed at once;
 * without an open log, nothing is written.
 */
#include "core/log.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "core/output_format.hpp"

namespace {

void note_failure(RunState& run) {
    // EIO stands in when the library set no errno, since 0 means that no failure happened.
    if (run.log_errno == 0) run.log_errno = errno != 0 ? errno : EIO;
}

void vwrite(RunState& run, const char* fmt, std::va_list args) {
    if (run.log == nullptr) return;
    errno = 0;
    if (std::vfprintf(run.log, fmt, args) < 0 || std::fflush(run.log) != 0) note_failure(run);
}

}  // namespace

void log_entry(RunState& run, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    vwrite(run, fmt, args);
    va_end(args);
}

int log_error(RunState& run, int code, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    // vfprintf uses up args, so the length is measured on a copy and the final formatting starts
    // the arguments afresh.
    std::va_list copy;
    va_copy(copy, args);
    vwrite(run, fmt, args);
    va_end(args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    va_start(args, fmt);
    run.error_entry.assign(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(run.error_entry.data(), run.error_entry.size() + 1, fmt, args);
    va_end(args);
    return code;
}

bool log_close(RunState& run) {
    if (run.log == nullptr) return run.log_errno == 0;
    errno = 0;
    if (std::fclose(run.log) != 0) note_failure(run);
    // The stream is gone even when fclose fails; clearing the pointer makes a second call just
    // repeat the outcome.
    run.log = nullptr;
    return run.log_errno == 0;
}

void write_log_banner(RunState& run) {
    log_entry(run, "\n_______________________________________________");
    log_entry(run, "\n_____________  LOGFILE VARN ___________________");
    log_entry(run, "\n_____________  TORVEK  2009 ___________________");
    log_entry(run, "\n_______________________________________________");
    log_entry(run, "\n CODE   O: ERROR   - PROGRAMM TERMINATION");
    log_entry(run, "\n CODE   1: WARNING - PROBLEMS IN NUMERICAL ROUTINE");
    log_entry(run, "\n CODE   2: MESSAGE - STATUS");
    log_entry(run, "\n CODE   3: INPUT   - DATA");
    log_entry(run, "\n CODE   4: OUTPUT  - DATA");
    log_entry(run, "\n_______________________________________________");
}

// A count of 3 adds 3 to the total and writes three equal entries; the total grows even without an
// open log.
void log_solver_warnings(RunState& run, long count) {
    if (count > 0) run.solver_warnings += count;
    for (long i = 0; i < count; ++i) log_entry(run, output_format::kOdeSolverEntry);
}
