#pragma once
// Every parameter of a run as it was used, with its unit, its meaning and where its value came
// from: the parameter file, an automatic choice, a fixed site value, a limit, or a derivation.
#include <string>
#include <vector>

#include "core/parameter_layout.hpp"
#include "report/log_echo.hpp"
#include "permit/run_files.hpp"
#include "permit/run_inputs.hpp"
#include "texts/language.hpp"

namespace report {

using namespace permit;  // the run read back and its permit checks

struct ParameterRow {
    std::string name;     // the log's label
    std::string value;    // as used, with the precision the log gives
    std::string unit;     // HTML
    std::string meaning;  // HTML
    std::string origin;   // "file", "automatic", "fixed site value", "limited", "derived", ...
};

// The rows, in the order of the log's echo. `inputs` (may be null) tells whether the site values
// came from the file; `result` supplies the output grid that the automatic choices filled. The
// meanings and origins are in `lang`.
std::vector<ParameterRow> parameter_rows(const LogEcho& echo, const RunInputs* inputs, const ResultFile& result,
                                         texts::Language lang = texts::Language::en);

// The table as HTML, its heads in `lang`.
std::string parameter_table(const std::vector<ParameterRow>& rows, texts::Language lang = texts::Language::en);

// What a parameter of the file, or a value the run derives, means, in `lang` (HTML text). The
// English is the parameter table's own (parameter_layout); the other languages come from the
// text tables, one text per parameter.
std::string parameter_meaning(const parameter_layout::Row& row, texts::Language lang);
std::string derived_meaning(const parameter_layout::DerivedRow& row, texts::Language lang);
// A unit as the page shows it (HTML), its word in `lang` where it is one ("years", "degree").
std::string unit_html(const parameter_layout::Unit& unit, texts::Language lang);

// Depths of the filter section, m below ground: as the input gives it (the water table A, for a
// partially penetrating well also zB above the filter, then the filter thickness H) and as the
// model's layers hold it (layer rows nzA + 1 .. nzA + nzH, each from halfway to the row above
// to halfway to the row below). With `zones_at_input` (the consistent conduction form, whose
// zones keep their input thicknesses in cells of unequal size) the model's depths are the
// input's. NaN where the log lacks a value.
struct FilterDepths {
    double input_top, input_bottom;
    double model_top, model_bottom;
    int first_row, last_row;
};
FilterDepths filter_depths(const LogEcho& echo, double Gdz, bool zones_at_input = false);
// "model 4.05 to 8.55 m (layer rows 5 to 9), input 3.40 to 7.60 m" (UTF-8, in `lang`)
std::string filter_depth_text(const FilterDepths& d, texts::Language lang = texts::Language::en);

}  // namespace report
