/*
 * Writes and reads comma-separated rows and formats numbers for them. Quoting on the way out and
 * the quote state on the way in mirror each other, so commas, quotes and line breaks inside a
 * field survive the round trip.
 */
#include "study/csv.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/text.hpp"

namespace study {

std::string number_text(double v) {
    char buf[40];
    for (int digits = 6; digits <= 17; ++digits) {
        // 0.1 already reads back at 6 digits, while 1234567 becomes 1.23457e+06 there and needs 7.
        // A NaN equals nothing, so it runs through to 17 digits and is returned as printed.
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

std::string csv_row(const std::vector<std::string>& fields, const char* line_end) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) row += ',';
        row += csv_field(fields[i]);
    }
    return row + line_end;
}

std::string spreadsheet_row(const std::vector<std::string>& fields, const char* line_end) {
    std::vector<std::string> safe;
    safe.reserve(fields.size());
    // This must come before csv_row, whose quoting then covers whatever text spreadsheet_text
    // returns.
    for (const std::string& f : fields) safe.push_back(spreadsheet_text(f));
    return csv_row(safe, line_end);
}

std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool any = false;  // the current row has begun
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Looking one character ahead tells a doubled quote from the closing one: "a""b"
            // yields a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            // A comma begins a row even with empty fields, so a final "a," without a line break
            // still gives a and an empty field.
            any = true;
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one row end; otherwise the LF would add a row with one empty field.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last row that has no line break, and adds none when the text ends with one.
    if (any) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace study
