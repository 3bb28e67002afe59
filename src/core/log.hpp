#pragma once
// The run's log, log.txt: one-digit coded entries, each written as one formatted write that
// begins with its own line break. Every room writes through these functions, never through
// the bare handle.
#include "core/gw.hpp"

// Writes one entry with a printf format to the open log; nothing once the log is closed.
void log_entry(Gw& gw, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Closes the log; later entries are dropped.
void log_close(Gw& gw);

// Writes a code-0 entry, closes the log and returns the given result code, for the errors
// that end a run by returning to the driver.
int log_error(Gw& gw, int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Writes a code-0 entry, closes the log and ends the process with exit status 1, for the
// fatal numerical errors. Everything written so far reaches its file.
[[noreturn]] void log_fatal(Gw& gw, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Replaces how log_fatal ends the process (nullptr restores std::exit(1)). A program that runs
// many runs in one process, such as the fuzz harness, installs a handler that throws, so that
// the run unwinds instead; a handler that returns still ends the process with std::exit(1).
void set_fatal_exit_handler(void (*handler)());

// The banner and code legend that open every log: ten entries.
void write_log_banner(Gw& gw);

// The integrator's warning for a step that needed less than the smallest step, once per such step.
void log_solver_warnings(Gw& gw, int count);
