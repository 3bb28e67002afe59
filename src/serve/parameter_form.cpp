/*
 * Takes a parameter file apart into header lines, value lines and a rest, and puts it together
 * again with the values of a web form. Reading cuts each value line into lead, value, tail and
 * line end, so that writing can join the pieces back to the same bytes. Reading, filling, the JSON
 * output and field_of_line all walk the same row table in the same order, and the number of lines
 * a row takes depends on mon. A change to the table or to that count therefore reaches all of
 * them.
 */
#include "serve/parameter_form.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/parameter_layout.hpp"
#include "serve/json_text.hpp"

namespace serve {

namespace {

namespace layout = parameter_layout;

// The longest value the form puts on a line; far more digits than a double carries.
constexpr std::size_t kMaxValueLength = 40;
// Width of the number's column in lines the form makes, as in the bundled example.
constexpr std::size_t kValueColumn = 12;

// Splits text into lines with their line ends.
std::vector<TextLine> split_lines(const std::string& text) {
    // A last line without a line break gets an empty end, and a final line break adds no empty
    // line: "a\r\nb" gives "a" with "\r\n" and "b" with "".
    std::vector<TextLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) {
            lines.push_back({text.substr(at), ""});
            break;
        }
        TextLine line{text.substr(at, nl - at), "\n"};
        // The carriage return moves into the line end; left in the text it would become part of
        // the value or the comment.
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r\n";
        }
        lines.push_back(std::move(line));
        at = nl + 1;
    }
    return lines;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Cuts "  12.5   depth" into lead "  ", value "12.5" and tail "   depth". On a line of blanks
// only, everything is lead and the value is empty, which read_parameter_file refuses.
ValueLine split_value(const TextLine& line) {
    const std::string& t = line.text;
    std::size_t a = 0;
    while (a < t.size() && blank(t[a])) ++a;
    std::size_t b = a;
    while (b < t.size() && !blank(t[b])) ++b;
    return {t.substr(0, a), t.substr(a, b - a), t.substr(b), line.end};
}

// A whole number from 1 to kMaxFormPeriods, as varn reads mon (the number at the line's start).
bool read_mon(const std::string& value, int& mon) {
    // strtol sets errno only on failure, so it is cleared first. Parsing stops at the first
    // character that is no digit: "12 months" gives 12, while "x12" leaves end at the start and is
    // refused.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || errno != 0 || v < 1 || v > kMaxFormPeriods) return false;
    mon = static_cast<int>(v);
    return true;
}

// A value fits a line of the file: not empty, no blank or control character, not overlong.
bool fits_a_line(const std::string& v) {
    // A blank or line break inside a value would shift the rest into the comment or onto a new
    // line and so move every later value. The casts make bytes from 0x80 up fail as well.
    if (v.empty() || v.size() > kMaxValueLength) return false;
    for (const char c : v)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

// The line with a new value: the number where the old one stood, the comment kept in its
// column when the new number fits before it.
ValueLine with_value(const ValueLine& old, const std::string& value) {
    if (value == old.value) return old;
    // The column just after the old number. With old "12.50  c" and new "9", it is 5 and the new
    // width 1, so four blanks go before the tail and the comment stays in place.
    const std::size_t column = old.lead.size() + old.value.size();
    std::string lead = old.lead;
    std::string tail = old.tail;
    const std::size_t width = lead.size() + value.size();
    if (width < column && !tail.empty()) {
        tail.insert(0, column - width, ' ');
    } else if (width > column && !tail.empty()) {
        // Take the room from the blanks before the comment, keeping at least one.
        std::size_t spare = 0;
        while (spare < tail.size() && blank(tail[spare])) ++spare;
        // With old "9    c" and new "12.5", three of the four blanks are taken and c keeps its
        // column. With "12.55" four would be needed but one must stay, so c moves right by one.
        const std::size_t take = std::min(width - column, spare > 0 ? spare - 1 : 0);
        tail.erase(0, take);
        if (spare == 0) tail.insert(0, " ");
    }
    return {lead, value, tail, old.end};
}

// A line of a monthly series beyond the template's periods.
ValueLine new_series_line(const layout::Row& row, int period, const std::string& value, const std::string& end) {
    std::string tail;
    // "10.5" is filled up with 8 blanks to the column of 12; a value of 12 or more characters gets
    // a single blank, so that it never touches the name.
    if (value.size() < kValueColumn)
        tail.assign(kValueColumn - value.size(), ' ');
    else
        tail = " ";
    std::string name = row.name;
    if (name.size() < 10) name.resize(10, ' ');
    tail += name + row.rule + ", period " + std::to_string(period) + " (" + row.unit->ascii + ")";
    return {"", value, tail, end};
}

}  // namespace

// On failure line holds the number, counted from 1, of the line at fault and file is only partly
// filled; on success line is 0.
bool read_parameter_file(const std::string& text, ParameterFile& file, std::string& why, long& line) {
    file = ParameterFile{};
    const std::vector<TextLine> lines = split_lines(text);
    if (lines.size() < static_cast<std::size_t>(layout::kHeaderLines)) {
        why = "the file ends within its four header lines";
        line = static_cast<long>(lines.size()) + 1;
        return false;
    }
    file.header.assign(lines.begin(), lines.begin() + layout::kHeaderLines);
    std::size_t at = layout::kHeaderLines;
    for (const layout::Row& row : layout::kRows) {
        // The count is taken from file.mon as it stands now, so the mon row must come before the
        // series rows in the table.
        const std::size_t count = layout::lines_of_row(row, file.mon);
        for (std::size_t k = 0; k < count; ++k, ++at) {
            line = static_cast<long>(at) + 1;
            if (at >= lines.size()) {
                why = std::string("the file ends before ") + row.name;
                return false;
            }
            ValueLine v = split_value(lines[at]);
            if (v.value.empty()) {
                why = std::string("no value where ") + row.name + " stands";
                return false;
            }
            if (row.param == layout::Param::mon && !read_mon(v.value, file.mon)) {
                why = "mon must be a whole number from 1 to " + std::to_string(kMaxFormPeriods);
                return false;
            }
            file.values.push_back(std::move(v));
        }
    }
    // Whatever follows the last row is kept unread, so that write_parameter_file can give it back.
    for (; at < lines.size(); ++at) file.rest += lines[at].text + lines[at].end;
    line = 0;
    return true;
}

// Adds nothing of its own, so a file that was read and not changed comes out byte for byte the
// same.
std::string write_parameter_file(const ParameterFile& file) {
    std::string out;
    for (const TextLine& h : file.header) out += h.text + h.end;
    for (const ValueLine& v : file.values) out += v.lead + v.value + v.tail + v.end;
    return out + file.rest;
}

// The template must come from read_parameter_file, because its values are indexed by row without a
// further check. On failure text is left as it was and field names the form's input at fault.
bool fill_parameter_file(const ParameterFile& templ, const FormValues& form, std::string& text, std::string& why,
                         std::string& field) {
    // Added series lines take the line end of the template's first line, so a file with "\r\n"
    // keeps it throughout.
    const std::string end = templ.header.empty() ? "\n" : templ.header.front().end;
    ParameterFile made = templ;
    made.values.clear();
    // A form without header lines keeps those of the template.
    if (!form.header.empty()) {
        if (form.header.size() != templ.header.size()) {
            why = "the form holds " + std::to_string(form.header.size()) + " header lines, the file " +
                  std::to_string(templ.header.size());
            field = "header";
            return false;
        }
        for (std::size_t i = 0; i < form.header.size(); ++i) {
            const std::string& line = form.header[i];
            if (line.find_first_of("\r\n") != std::string::npos) {
                why = "a header line is one line";
                field = "header";
                return false;
            }
            // A line the form shows as UTF-8 and sends back unchanged keeps its bytes.
            if (to_utf8(templ.header[i].text) != line) made.header[i].text = line;
        }
    }
    const std::string mon = layout::row(layout::Param::mon).name;
    const auto mon_value = form.values.find(mon);
    // The new mon is settled before the rows are walked, since it decides how many values each
    // series must bring.
    if (mon_value == form.values.end() || mon_value->second.size() != 1 || !read_mon(mon_value->second[0], made.mon)) {
        why = mon + " must be a whole number from 1 to " + std::to_string(kMaxFormPeriods);
        field = mon;
        return false;
    }
    std::size_t at = 0;  // the template's line of the row being made
    for (const layout::Row& row : layout::kRows) {
        // Two counts are needed because the form may change mon: one steps through the template's
        // lines, the other says how many lines to make.
        const std::size_t old_count = layout::lines_of_row(row, templ.mon);
        const std::size_t count = layout::lines_of_row(row, made.mon);
        // The marker is copied from the template, as the form has no field for it. The walk stops
        // here, so it must be the last row.
        if (row.kind == layout::Kind::end_marker) {
            made.values.push_back(templ.values[at]);
            break;
        }
        const auto given = form.values.find(row.name);
        // Set ahead of the checks so that each failure below already names its row; cleared again
        // on success.
        field = row.name;
        if (given == form.values.end() || given->second.size() != count) {
            why = std::string(row.name) + " needs " + std::to_string(count) + (count == 1 ? " value" : " values");
            return false;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::string& v = given->second[k];
            if (!fits_a_line(v)) {
                why = std::string(row.name) + (count > 1 ? " of period " + std::to_string(k + 1) : std::string()) +
                      ": \"" + v.substr(0, kMaxValueLength) + "\" is no single number";
                return false;
            }
            // With 12 periods in the template and 24 in the form, periods 1 to 12 keep their lines
            // and comments, and 13 to 24 get new ones.
            if (k < old_count)
                made.values.push_back(with_value(templ.values[at + k], v));
            else
                made.values.push_back(new_series_line(row, static_cast<int>(k) + 1, v, end));
        }
        // Steps by the template's count and not the new one: going from 12 periods to 6 must still
        // skip all 12 old lines to reach the next row.
        at += old_count;
    }
    field.clear();
    text = write_parameter_file(made);
    return true;
}

std::string parameters_json() {
    std::string out = "{\"header_lines\": " + std::to_string(layout::kHeaderLines) +
                      ", \"max_periods\": " + std::to_string(kMaxFormPeriods) + ", \"rows\": [";
    bool first = true;
    for (const layout::Row& row : layout::kRows) {
        // The marker is not for the user to fill in, and fill_parameter_file asks for no value for
        // it.
        if (row.kind == layout::Kind::end_marker) continue;
        const char* kind = row.kind == layout::Kind::integer ? "integer"
                           : row.kind == layout::Kind::real  ? "real"
                                                             : "series";
        out += first ? "\n" : ",\n";
        first = false;
        out += "{\"name\": " + json_string(row.name) + ", \"kind\": " + json_string(kind) +
               ", \"unit\": " + json_string(row.unit->ascii) + ", \"meaning\": " + json_string(row.rule) +
               ", \"range\": " + json_string(row.range) + "}";
    }
    return out + "]}";
}

// Expects a file filled by read_parameter_file. Values go out as strings and not as JSON numbers,
// so "10.50" reaches the form as it was written.
std::string parameter_file_json(const ParameterFile& file) {
    std::string out = "{\"mon\": " + std::to_string(file.mon) + ", \"header\": [";
    for (std::size_t i = 0; i < file.header.size(); ++i) out += (i ? ", " : "") + json_string(file.header[i].text);
    out += "], \"values\": {";
    std::size_t at = 0;
    bool first = true;
    for (const layout::Row& row : layout::kRows) {
        const std::size_t count = layout::lines_of_row(row, file.mon);
        if (row.kind != layout::Kind::end_marker) {
            out += (first ? "" : ", ") + json_string(row.name) + ": ";
            first = false;
            // A series is an array even with one period, so its shape does not change with mon.
            if (row.kind == layout::Kind::series) {
                out += "[";
                for (std::size_t k = 0; k < count; ++k) out += (k ? ", " : "") + json_string(file.values[at + k].value);
                out += "]";
            } else {
                out += json_string(file.values[at].value);
            }
        }
        // The index moves on for every row, written or not, to stay in step with file.values.
        at += count;
    }
    return out + "}}";
}

bool field_of_line(long line, int mon, std::string& name, int& period) {
    const long index = line - 1 - layout::kHeaderLines;
    if (index < 0 || mon < 1) return false;
    long first = 0;
    for (const layout::Row& row : layout::kRows) {
        const long count = static_cast<long>(layout::lines_of_row(row, mon));
        if (index < first + count) {
            name = row.kind == layout::Kind::end_marker ? "end_marker" : row.name;
            // Period 0 means that the row is no series. For a series starting at first = 10, index
            // 12 is period 3.
            period = row.kind == layout::Kind::series ? static_cast<int>(index - first) + 1 : 0;
            return true;
        }
        first += count;
    }
    // The line lies beyond the last row, in the part the form does not interpret.
    return false;
}

}  // namespace serve
