#pragma once
// How a run ended, and what the terminal is told about it.
#include <cstdio>
#include <string>

struct RunEnd {
    int code = 0;          // result code: printed in the result line and returned as exit status
    bool stopped = false;  // a fatal numerical stop: exit status 1 and no result line
    std::string why;       // for a failed run: the reason in plain words (the log's last entry with it)

    int exit_status() const { return stopped ? 1 : code; }
};

// The plain-words reason for a run that ended on a code-0 log entry: what the entry means,
// then the entry itself as it stands in the log (log_name), in UTF-8 for the terminal.
std::string reason_of_entry(const std::string& entry, const std::string& log_name);

// The same, with the reason given by the caller (a file error that knows its cause).
std::string reason_with_entry(const std::string& reason, const std::string& entry, const std::string& log_name);

// Prints the end of a run: the reason as one line on standard error for a failed run, and
// the result line on `out` (standard output, or standard error for varn-permit) unless the run
// was stopped.
void report_run_end(const RunEnd& end, std::FILE* out = stdout);
