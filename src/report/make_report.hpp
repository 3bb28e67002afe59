#pragma once
// varn-report's work on one run folder, in-process: reads the run's files under the folder's
// lock, checks that they belong to one run, merges the site's lines with the options, makes the
// permit checks, the page, its figures and the map files, and writes them all or nothing.
#include <cstddef>
#include <string>
#include <vector>

#include "permit/limits.hpp"
#include "report/report_options.hpp"

namespace report {

// Exit statuses of varn-report.
inline constexpr int kReportWritten = 0;
inline constexpr int kReportRefused = 1;  // an input is missing or malformed, or a write failed
inline constexpr int kWrongUsage = 2;
inline constexpr int kLimitFails = 4;  // with --fail-on-limits: written, and a limit fails

struct ReportResult {
    int status = kReportWritten;
    std::string error;                 // why nothing was written (status 1 or 2)
    std::vector<std::string> notes;    // lines for the person, in the order they arose
    std::vector<std::string> written;  // the files written, as named (relative ones in the run folder)
    std::string main_file;             // the page, or the checks file with --checks-only; empty: none
    std::string checks_file;           // the checks file, for the line of a failed limit
    // The limits' verdicts when a limits file was judged, for a caller's summary (varn-permit).
    bool limits_asked = false;
    std::vector<permit::LimitVerdict> limits;
};

ReportResult make_report(ReportOptions opt);

// Tells the person what make_report did (notes and errors on standard error, the files written
// on standard output) and returns the exit status.
int tell_report_result(const ReportResult& r);

}  // namespace report
