#pragma once
// The report of one run: the HTML page with its figures inline, and each figure once more as
// an SVG file of its own for documents.
#include <filesystem>
#include <string>
#include <vector>

#include "report/run_files.hpp"
#include "report/run_inputs.hpp"

namespace report {

// Name of the page in the run directory.
inline constexpr const char* kReportPage = "varn_report.html";

struct ReportFile {
    std::string name;     // file name in the run directory
    std::string content;  // complete text
};

// Builds every file of the report in memory: the SVG figures first, the page last.
// `run_label` names the run on the page (its directory); `inputs`, when given, adds the section on
// what the run computed with.
std::vector<ReportFile> build_report(const ResultFile& result, const LogFigures& log, const std::string& run_label,
                                     const RunInputs* inputs = nullptr);

// Writes the files into dir, each first under a temporary name; only when all are written are
// they renamed, the page last. On failure the temporary files are removed and `error` says why.
bool write_report(const std::filesystem::path& dir, const std::vector<ReportFile>& files, std::string& error);

}  // namespace report
