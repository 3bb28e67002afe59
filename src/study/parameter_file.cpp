#include "study/parameter_file.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/constants.hpp"

namespace study {

namespace {

// Header lines before the first value.
constexpr std::size_t kHeaderLines = 4;

// The scalar values before the monthly series, in file order.
struct Scalar {
    const char* name;
    bool integer;
};
constexpr Scalar kLeading[] = {
    {"year", true},    {"mon", true},      {"step", true},  {"nc_y", true},  {"Gdz", false},   {"BCST", true},
    {"ne", false},     {"cvs", false},     {"cvw", false},  {"lamb_A", false}, {"lamb_H", false}, {"lamb_W", false},
    {"alfa", false},   {"H", false},       {"A", false},    {"nst", false},  {"kf", false},    {"j", false},
    {"VBY", true},     {"zB", false},      {"LFB", false},
};
// The scalar values after the three monthly series.
constexpr Scalar kTrailing[] = {
    {"Gdx", false},  {"minx_out", false}, {"maxx_out", false}, {"ACCUR", false},
    {"DT_INIT", false}, {"DT_MIN", false}, {"DT_MAX", false},
};
constexpr std::size_t kLeadingCount = sizeof(kLeading) / sizeof(kLeading[0]);
constexpr std::size_t kTrailingCount = sizeof(kTrailing) / sizeof(kTrailing[0]);
constexpr std::size_t kMonIndex = 1;

constexpr const char* kRateFactor = "rate_factor";
constexpr const char* kTemperatureFactor = "temperature_factor";

bool blank(std::string_view line) {
    for (const char c : line)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// Index of value v among the values of a file with `mon` periods: -1 for a name not there.
long value_index(std::string_view name, int mon) {
    for (std::size_t i = 0; i < kLeadingCount; ++i)
        if (name == kLeading[i].name) return static_cast<long>(i);
    for (std::size_t i = 0; i < kTrailingCount; ++i)
        if (name == kTrailing[i].name) return static_cast<long>(kLeadingCount + 3 * static_cast<std::size_t>(mon) + i);
    return -1;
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
    for (std::size_t i = 0; i < kLeadingCount; ++i)
        if (i != kMonIndex && name == kLeading[i].name) return VariedName{kLeading[i].name, kLeading[i].integer, false};
    for (const Scalar& s : kTrailing)
        if (name == s.name) return VariedName{s.name, s.integer, false};
    if (name == kRateFactor || name == kTemperatureFactor) return VariedName{std::string(name), false, true};
    return std::nullopt;
}

std::string varied_names_list() {
    std::string s;
    for (std::size_t i = 0; i < kLeadingCount; ++i)
        if (i != kMonIndex) s += std::string(s.empty() ? "" : ", ") + kLeading[i].name;
    for (const Scalar& sc : kTrailing) s += std::string(", ") + sc.name;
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
    for (std::size_t i = kHeaderLines; i < out.lines.size(); ++i)
        if (!blank(out.lines[i])) out.value_line.push_back(i);

    if (out.value_line.size() <= kMonIndex) {
        why = "the file ends before the line of mon (periods per year)";
        return false;
    }
    const std::string& mon_line = out.lines[out.value_line[kMonIndex]];
    char* end = nullptr;
    errno = 0;
    const long mon = std::strtol(mon_line.c_str(), &end, 10);
    if (end == mon_line.c_str() || errno != 0 || mon < 1 || mon > 100000) {
        why = "line " + std::to_string(out.value_line[kMonIndex] + 1) +
              " does not give mon (periods per year) as a whole number of at least 1";
        return false;
    }
    out.mon = static_cast<int>(mon);
    const std::size_t marker = kLeadingCount + 3 * static_cast<std::size_t>(mon) + kTrailingCount;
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
        series(kLeadingCount);
    } else if (name == kTemperatureFactor) {
        series(kLeadingCount + static_cast<std::size_t>(base.mon));
    } else {
        const long v = value_index(name, base.mon);
        if (v >= 0) lines.push_back(base.value_line[static_cast<std::size_t>(v)]);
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
