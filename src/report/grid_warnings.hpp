#pragma once
// The run's grid warnings on the report's first page: where the grid, not the physics, sets the
// answer, each with what it means for the figures and what to do about it.
#include <string>
#include <vector>

#include "fields/fields_read.hpp"
#include "texts/language.hpp"

namespace report {

using namespace fields_read;  // the fields file read back

struct GridWarning {
    std::string text;     // as the run wrote it
    std::string meaning;  // plain words (UTF-8, in the page's language): what it does to the figures, and the remedy
};

// Each line of the fields file's grid warnings with its meaning; a line of a kind the report
// does not know keeps a general one.
std::vector<GridWarning> explain_grid_warnings(const std::vector<std::string>& lines,
                                               texts::Language lang = texts::Language::en);

// The box for the first page (HTML); empty without the fields file, which carries the warnings.
// The table's header row is a thead, repeated where a printed page splits the table.
std::string grid_warnings_box(const FieldsFile* fields, texts::Language lang = texts::Language::en);

}  // namespace report
