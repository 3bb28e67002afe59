#pragma once
// The report of one run: the HTML page with its figures inline, and each figure once more as
// an SVG file of its own for documents.
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_names.hpp"
#include "fields/plan_field.hpp"
#include "permit/checks_json.hpp"
#include "fields/fields_read.hpp"
#include "report/figures.hpp"
#include "report/first_page.hpp"
#include "report/log_echo.hpp"
#include "permit/run_files.hpp"
#include "report/run_inputs_section.hpp"
#include "report/write_all.hpp"
#include "texts/language.hpp"

namespace report {

using namespace permit;       // the run read back and its permit checks
using namespace fields_read;  // the fields file read back

// A file of the report: its name in the run directory and its complete text.
using ReportFile = OutputFile;

// Builds every file of the report in memory: the SVG figures first, the page last.
// `run_label` names the run on the page (its directory). With the fields file the sections show
// the change against the undisturbed ground with isotherms and the page a table of extents;
// with a map orientation the plan view gets a north arrow and the map's grid; `inputs`, when
// given, adds the section on what the run computed with; `echo`, the log's parameter echo and
// warnings, gives the parameter table, the warnings box and the input depths of the filter;
// `checks`, the permit checks (well pair, receptors, limits) with their points on the plan view;
// `monthly_outlines` adds each month's outline to the plan view; `plan`, the plan field of the
// fields file, puts how it was made and, where the model could not represent the site, why on
// the first page; `front`, the page's language, the site (identity, coordinates, property
// lines) and the report's date; `outline_1k`, the 1 K rows in the permit figure's measure, which
// the plan view draws in place of the filter-layer mean's.
std::vector<ReportFile> build_report(const ResultFile& result, const LogFigures& log, const std::string& run_label,
                                     const FieldsFile* fields = nullptr, const MapOrientation* map = nullptr,
                                     const RunInputs* inputs = nullptr, const LogEcho* echo = nullptr,
                                     const PermitChecks* checks = nullptr, bool monthly_outlines = false,
                                     const plan_field::PlanField* plan = nullptr, const FrontFacts* front = nullptr,
                                     const ThresholdRows* outline_1k = nullptr);

// Writes the files into dir as one change (write_all_or_nothing), the page last: a report is
// replaced whole or not at all. On failure `error` says why.
bool write_report(const std::filesystem::path& dir, const std::vector<ReportFile>& files, std::string& error,
                  RenameFn rename_fn = nullptr);

}  // namespace report
