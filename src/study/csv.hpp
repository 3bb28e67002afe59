#pragma once
// Comma-separated values as RFC 4180 writes them: a field that holds a comma, a double quote
// or a line break goes in double quotes with its quotes doubled; rows end with LF unless a
// caller asks for RFC 4180's CR LF.
#include <string>
#include <vector>

#include "core/text.hpp"

namespace study {

using ::csv_field;  // core/text
std::string csv_row(const std::vector<std::string>& fields, const char* line_end = "\n");

using ::spreadsheet_text;  // core/text
// A row of such fields, quoted as csv_row quotes them.
std::string spreadsheet_row(const std::vector<std::string>& fields, const char* line_end = "\n");

// The shortest decimal text (6 to 17 significant digits) that reads back as `v`.
std::string number_text(double v);

// Splits a text written by csv_row back into rows of fields.
std::vector<std::vector<std::string>> parse_csv(const std::string& text);

}  // namespace study
