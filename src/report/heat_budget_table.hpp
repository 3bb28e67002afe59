#pragma once
// The heat budget of the final year as a table of the report: one row per month and the year,
// from the fields file's budget variables.
#include <string>

#include "fields/fields_read.hpp"
#include "texts/language.hpp"

namespace report {

using namespace fields_read;  // the fields file read back

// The table's section (heading, note and table) in HTML, or "" when the fields file holds no
// budget. Its header row is a thead, so that a printed page that splits the table repeats it;
// its numbers are right-aligned in cells with room between them.
std::string heat_budget_table(const FieldsFile& fields, texts::Language lang = texts::Language::en);

}  // namespace report
