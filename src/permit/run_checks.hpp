#pragma once
// The permit checks of a finished run, made from its folder: the log, the result file, the
// fields file and its plan field when the run wrote them, and the parameter file, each read
// back and checked to be of the same run; then the well pair, the receptors and the limits that
// a site file asks for. varn-study makes the checks of every case this way, in its own process.
#include <filesystem>
#include <optional>
#include <string>

#include "fields/fields_read.hpp"
#include "fields/plan_field.hpp"
#include "permit/checks_json.hpp"
#include "permit/run_files.hpp"
#include "texts/language.hpp"

namespace permit {

// A finished run as read back from its folder.
struct FinishedRun {
    LogFigures log;
    ResultFile result;
    bool have_fields = false;  // the run wrote the fields file (varn --netcdf)
    FieldsFile fields;
    bool have_plan = false;  // the fields file holds the plan field (the consistent conduction)
    plan_field::PlanField plan;
};

// Reads the log, the result file and, when there, the fields file with its plan field from
// `run`. False with `error` when a file is damaged or not of the run the log tells of (another
// layer thickness, other months, other ellipse axes).
bool read_finished_run(const std::filesystem::path& run, FinishedRun& out, std::string& error);

// The checks that the site file `site_file` asks for (its extraction well, receptors and limits
// file), made on the finished run in `run`; false with `error` when the site file, the run or
// the limits cannot give them. The caller holds the run folder's lock. `language`, when given,
// is the checks' words' language instead of the site file's (a page in another language).
bool check_finished_run(const std::filesystem::path& run, const std::string& site_file, PermitChecks& out,
                        std::string& error, std::optional<texts::Language> language = std::nullopt);

}  // namespace permit
