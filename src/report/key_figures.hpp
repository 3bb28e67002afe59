#pragma once
// The report's key figures and the verdicts of the permit checks as a table for spreadsheets and
// scripts (varn_key_figures.csv beside the report): one row per figure with name, value and unit.
#include <string>

#include "fields/plan_field.hpp"
#include "permit/checks_json.hpp"
#include "fields/fields_read.hpp"
#include "report/log_echo.hpp"
#include "permit/plan_outlines.hpp"
#include "permit/run_files.hpp"
#include "permit/run_inputs.hpp"

namespace report {

using namespace permit;       // the run read back and its permit checks
using namespace fields_read;  // the fields file read back

// What the table is read from; only the result file and the log are needed, the others add rows.
struct KeyFigureSources {
    const ResultFile* result = nullptr;
    const LogFigures* log = nullptr;
    const LogEcho* echo = nullptr;
    const FieldsFile* fields = nullptr;           // the extents per threshold, the groundwater temperature
    const RunInputs* inputs = nullptr;            // the heat returned
    const PermitChecks* checks = nullptr;         // the verdicts
    const plan_field::PlanField* plan = nullptr;  // the 1 K width, traced from the plan field
    const ThresholdRows* outline = nullptr;       // the map's 1 K rows; null: the result file's own
};

// The CSV text: a header line "name,value,unit", then a row per figure. A figure that the run
// does not reach or cannot give has the value "not reached" or "none"; every cell is quoted as
// RFC 4180 wants and neutralised against spreadsheet formulas (a receptor's name included).
std::string key_figures_csv(const KeyFigureSources& s);

}  // namespace report
