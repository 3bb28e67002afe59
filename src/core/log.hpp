#pragma once
// The run's log, log.txt: one-digit coded entries, each written as one formatted write that
// begins with its own line break. Every room writes through these functions, never through
// the bare handle. Each entry is flushed at once, so that the log of a run that is killed
// shows how far it got. Only the run driver opens and closes the log.
#include "core/run_state.hpp"

// Writes one entry with a printf format to the open log; nothing once the log is closed.
// A failed write is remembered in run.log_errno (the first failure counts).
void log_entry(RunState& run, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Writes the code-0 entry of an error that ends the run, remembers it as the run's reason
// (run.error_entry) and returns the result code, for `return log_error(run, 1, "...")` in
// the rooms that find the error. The driver turns the returned code into the end of the run.
int log_error(RunState& run, int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Closes the log; later entries are dropped. False when the log could not be written in
// full (a failed write before, or the close itself), with the reason in run.log_errno.
bool log_close(RunState& run);

// The banner and code legend that open every log: ten entries.
void write_log_banner(RunState& run);

// The integrator's warning for a step that needed less than the smallest step, once per such step.
void log_solver_warnings(RunState& run, long count);
