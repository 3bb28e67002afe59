#pragma once
// The report's first page: who and what the run is for (the parameter file's four header
// lines, the date of the run and the program version), the key figures with the permit figure
// stated and explained, and the log's warnings counted by kind.
#include <string>
#include <string_view>

#include "core/text.hpp"
#include "fields/fields_read.hpp"
#include "report/log_echo.hpp"
#include "permit/run_files.hpp"
#include "permit/run_inputs.hpp"

namespace report {

using namespace permit;       // the run read back and its permit checks
using namespace fields_read;  // the fields file read back

// "January" .. "December" when a year has 12 periods, otherwise "period m".
std::string month_name(int m, int months);

// The title block: header lines (escaped), run folder, date, version.
std::string title_block(const RunInputs* inputs, const std::string& run_label);

// The key-figure box. With the fields file it also gives the warm and the cold extent apart
// and the extents at every threshold.
std::string key_figure_box(const ResultFile& result, const LogFigures& log, const LogEcho& echo,
                           const FieldsFile* fields);

// The warnings (code 1 entries) of the log, counted by kind, with what each means.
std::string warnings_box(const LogEcho& echo);

}  // namespace report
