#include "study/parameter_file.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/constants.hpp"
#include "core/parameter_layout.hpp"

namespace study {

namespace {

using parameter_layout::Kind;
using parameter_layout::Param;
using parameter_layout::Row;

// A value that a study may set on its own line: every single value but mon, which sets the
// length of the monthly series.
// Index among the value lines of mon, which the layout check reads first.
constexpr std::size_t kMon = parameter_layout::first_value(Param::mon, 0);

bool settable(const Row& r) { return (r.kind == Kind::integer || r.kind == Kind::real) && r.param != Param::mon; }

constexpr const char* kRateFactor = "rate_factor";
constexpr const char* kTemperatureFactor = "temperature_factor";

bool blank(std::string_view line) {
    for (const char c : line)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// Where the number at the start of a line begins and ends (after leading blanks); an empty
// range when the line starts with something else.
void number_span(const std::string& line, std::size_t& begin, std::size_t& end) {
    begin = 0;
    while (begin < line.size() && std::isspace(static_cast<unsigned char>(line[begin]))) ++begin;
    const char* start = line.c_str() + begin;
    char* stop = nullptr;
    std::strtod(start, &stop);
    end = begin + static_cast<std::size_t>(stop - start);
}

// The line with its number replaced by `value`. The blanks after the number grow or shrink so
// that a comment keeps its column where it can; at least one blank stays before it.
std::string replace_number(const std::string& line, const std::string& value) {
    std::size_t begin = 0, end = 0;
    number_span(line, begin, end);
    std::string rest = line.substr(end);
    const std::size_t old_len = end - begin;
    std::size_t gap = 0;
    while (gap < rest.size() && (rest[gap] == ' ' || rest[gap] == '\t')) ++gap;
    const bool comment_follows = gap < rest.size() && rest[gap] != '\n' && rest[gap] != '\r';
    if (comment_follows && gap > 0 && rest.find('\t') >= gap) {
        // Only blanks: keep the comment's column, or one blank if the value is too long for it.
        const std::size_t column = old_len + gap;
        const std::size_t blanks = value.size() + 1 <= column ? column - value.size() : 1;
        rest = std::string(blanks, ' ') + rest.substr(gap);
    } else if (comment_follows && gap == 0) {
        // A word right after the number (a value line that held no number): keep it apart.
        rest = " " + rest;
    }
    return line.substr(0, begin) + value + rest;
}

// A factor times a value of the base file, written so that the reader gets the product back.
std::string scaled(const std::string& line, double factor) {
    std::size_t begin = 0, end = 0;
    number_span(line, begin, end);
    const double v = std::strtod(line.c_str() + begin, nullptr);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v * factor);
    return buf;
}

}  // namespace

std::optional<VariedName> find_varied_name(std::string_view name) {
    if (const Row* r = parameter_layout::find(name); r != nullptr && settable(*r))
        return VariedName{r->name, r->kind == Kind::integer, false};
    if (name == kRateFactor || name == kTemperatureFactor) return VariedName{std::string(name), false, true};
    return std::nullopt;
}

std::string varied_names_list() {
    std::string s;
    for (const Row& r : parameter_layout::kRows)
        if (settable(r)) s += std::string(s.empty() ? "" : ", ") + r.name;
    return s + ", " + kRateFactor + ", " + kTemperatureFactor;
}

bool parse_parameter_text(std::string_view text, ParameterText& out, std::string& why) {
    out = ParameterText{};
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t stop = nl == std::string_view::npos ? text.size() : nl + 1;
        out.lines.emplace_back(text.substr(start, stop - start));
        start = stop;
    }
    for (std::size_t i = parameter_layout::kHeaderLines; i < out.lines.size(); ++i)
        if (!blank(out.lines[i])) out.value_line.push_back(i);

    if (out.value_line.size() <= kMon) {
        why = "the file ends before the line of mon (periods per year)";
        return false;
    }
    const std::string& mon_line = out.lines[out.value_line[kMon]];
    char* end = nullptr;
    errno = 0;
    const long mon = std::strtol(mon_line.c_str(), &end, 10);
    if (end == mon_line.c_str() || errno != 0 || mon < 1 || mon > 100000) {
        why = "line " + std::to_string(out.value_line[kMon] + 1) +
              " does not give mon (periods per year) as a whole number of at least 1";
        return false;
    }
    out.mon = static_cast<int>(mon);
    const std::size_t marker = parameter_layout::first_value(Param::end_marker, static_cast<int>(mon));
    const std::string where = "with mon = " + std::to_string(mon) + " the file needs " + std::to_string(marker + 1) +
                              " value lines ending with the marker " + std::to_string(varn::kEndMarker);
    if (out.value_line.size() <= marker) {
        why = where + ", but it has " + std::to_string(out.value_line.size());
        return false;
    }
    const std::string& marker_line = out.lines[out.value_line[marker]];
    errno = 0;
    const long value = std::strtol(marker_line.c_str(), &end, 10);
    if (end == marker_line.c_str() || value != varn::kEndMarker) {
        why = where + "; line " + std::to_string(out.value_line[marker] + 1) + " does not hold the marker";
        return false;
    }
    return true;
}

std::vector<std::size_t> lines_of(const ParameterText& base, std::string_view name) {
    std::vector<std::size_t> lines;
    const auto series = [&](std::size_t first) {
        for (int m = 0; m < base.mon; ++m) lines.push_back(base.value_line[first + static_cast<std::size_t>(m)]);
    };
    if (name == kRateFactor) {
        series(parameter_layout::first_value(Param::QB, base.mon));
    } else if (name == kTemperatureFactor) {
        series(parameter_layout::first_value(Param::TEB, base.mon));
    } else if (const Row* r = parameter_layout::find(name); r != nullptr && settable(*r)) {
        lines.push_back(base.value_line[parameter_layout::first_value(r->param, base.mon)]);
    }
    return lines;
}

std::string apply_settings(const ParameterText& base, const std::vector<Setting>& settings) {
    std::vector<std::string> lines = base.lines;
    for (const Setting& s : settings) {
        const bool factor = s.name == kRateFactor || s.name == kTemperatureFactor;
        const double f = factor ? std::strtod(s.value.c_str(), nullptr) : 0.0;
        // Factors scale the base file's values, never a value scaled before.
        for (const std::size_t i : lines_of(base, s.name))
            lines[i] = replace_number(base.lines[i], factor ? scaled(base.lines[i], f) : s.value);
    }
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
}

}  // namespace study
