#include "study/case_outputs.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/file_names.hpp"
#include "core/output_format.hpp"
#include "fields/fields_read.hpp"
#include "study/files.hpp"

namespace study {

namespace {

using namespace output_format;

// The result line that varn prints on standard output, without its line break.
const std::string_view kResultLine = entry_prefix(kResultHeatLine);
// Exit status of a child that could not change into its folder or start varn.
constexpr int kCannotStart = 127;

// A case file's bytes; empty when it is missing, no regular file (a FIFO, a device) or too large.
std::string read_whole(const std::string& path) { return read_text(path); }

// The result code that varn printed on its standard output, if it printed one.
std::optional<int> printed_result(const std::string& dir) {
    const std::string out = read_whole((std::filesystem::path(dir) / file_names::kCaseStdout).string());
    const std::size_t at = out.rfind(kResultLine);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(out.c_str() + at + kResultLine.size());
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The numbers that `line` holds where the printf format `fmt` (its leading line break left
// out) has its conversions, as text without the blanks of the field width; empty when the
// line's literal text differs from the format's or a field holds no number.
std::vector<std::string> numbers_in(std::string_view line, std::string_view fmt) {
    if (!fmt.empty() && fmt.front() == '\n') fmt.remove_prefix(1);
    // The literal parts of the format: before the first conversion, between two, after the last.
    std::vector<std::string_view> literal;
    std::size_t from = 0;
    for (std::size_t at = fmt.find('%'); at != std::string_view::npos; at = fmt.find('%', from)) {
        literal.push_back(fmt.substr(from, at - from));
        std::size_t end = at + 1;
        while (end < fmt.size() && std::string_view("0123456789.-+ #l").find(fmt[end]) != std::string_view::npos) ++end;
        from = end + 1;
    }
    literal.push_back(fmt.substr(std::min(from, fmt.size())));

    if (line.substr(0, literal[0].size()) != literal[0]) return {};
    std::size_t pos = literal[0].size();
    std::vector<std::string> numbers;
    for (std::size_t i = 1; i < literal.size(); ++i) {
        std::size_t end = 0;
        if (i + 1 == literal.size()) {
            if (line.size() < pos + literal[i].size() || line.substr(line.size() - literal[i].size()) != literal[i])
                return {};
            end = line.size() - literal[i].size();
        } else {
            end = line.find(literal[i], pos);
            if (end == std::string_view::npos) return {};
        }
        std::string number(trim(line.substr(pos, end - pos)));
        if (!number_of(number)) return {};
        numbers.push_back(std::move(number));
        pos = end + literal[i].size();
    }
    return numbers;
}

// The one number of a one-conversion format in `line`; empty when the line has another form.
std::string number_in(std::string_view line, std::string_view fmt) {
    const std::vector<std::string> n = numbers_in(line, fmt);
    return n.size() == 1 ? n[0] : "";
}

bool ends_with(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && std::string_view(text).substr(text.size() - end.size()) == end;
}

void read_log_figures(const std::vector<std::string_view>& lines, CaseFigures& f) {
    for (const std::string_view line : lines) {
        if (const std::string v = number_in(line, kLmaxMeanEntry); !v.empty()) f.Lmax_mean = v;
        if (const std::string v = number_in(line, kLmaxEntry); !v.empty()) f.Lmax = v;
        if (const std::vector<std::string> axes = numbers_in(line, kAxesEntry); axes.size() == 2) {
            f.ellipse_lx = axes[0];
            f.ellipse_ly = axes[1];
        }
        if (const std::string v = number_in(line, kTimingEntry); !v.empty()) f.seconds = v;
    }
}

// The grid and the plan-view rows of the result file: after the capture-width line come the
// capture half-widths, then a warm and a cold half-width row per month, then the end line.
void read_result_figures(const std::vector<std::string_view>& lines, CaseFigures& f, Outline& outline) {
    double gdx = 0.0, x_first = 0.0;
    long count = 0;
    std::size_t capture = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (const std::string v = number_in(line, kGdxLine); !v.empty()) gdx = *number_of(v);
        if (const std::string v = number_in(line, kXFirstLine); !v.empty()) x_first = *number_of(v);
        if (const std::string v = number_in(line, kXCountLine); !v.empty()) count = std::strtol(v.c_str(), nullptr, 10);
        if (const std::string v = number_in(line, kBmaxLine); !v.empty()) {
            f.capture_width = v;
            capture = i;
        }
    }
    if (capture == 0 || count < 1 || count > 1000000 || !(gdx > 0.0)) return;
    std::vector<double> widest(static_cast<std::size_t>(count), 0.0);
    for (std::size_t i = capture + 2; i < lines.size(); ++i) {
        if (lines[i] == entry_prefix(kEndLine)) break;
        std::string row(lines[i]);
        const char* p = row.c_str();
        for (std::size_t k = 0; k < widest.size(); ++k) {
            char* end = nullptr;
            const double w = std::strtod(p, &end);
            if (end == p) break;
            if (std::isfinite(w) && w > widest[k]) widest[k] = w;
            p = end;
        }
    }
    // Grid points as the run forms them: the first point, then repeated addition of the spacing.
    double x = x_first;
    for (std::size_t k = 0; k < widest.size(); ++k) {
        outline.x.push_back(x);
        x = x + gdx;
    }
    outline.half_width = std::move(widest);
}

// The extents that a fields file stores, read through the fields unit; false without the file
// or when it does not hold them.
bool stored_extents(const std::string& fields_path, fields_read::StoredExtents& out) {
    std::error_code ec;
    fields_read::ReadError err;
    return std::filesystem::is_regular_file(fields_path, ec) && fields_read::read_stored_extents(fields_path, out, err);
}

// A stored value as the study shows it: 15 significant digits, the way the NetCDF tools print a
// double; empty where the file holds no value.
std::string shown(double v) {
    if (std::isnan(v)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

}  // namespace

std::optional<double> fields_extent(const std::string& fields_path, double threshold, bool mean) {
    fields_read::StoredExtents stored;
    if (!stored_extents(fields_path, stored)) return std::nullopt;
    const std::vector<double>& extents = mean ? stored.extent_mean : stored.extent;
    for (std::size_t i = 0; i < stored.threshold.size(); ++i) {
        // The thresholds as shown with 15 digits; compare to a relative hair.
        const double t = *number_of(shown(stored.threshold[i]));
        if (std::fabs(t - threshold) <= 1e-12 * std::max(1.0, threshold)) return number_of(shown(extents[i]));
    }
    return std::nullopt;
}

std::optional<double> number_of(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool case_complete(const std::string& dir) {
    const std::filesystem::path d(dir);
    // Result 3 (the fields file could not be written) also ends the log with success: only a
    // printed 0 makes the case complete.
    return ends_with(read_whole((d / file_names::kLog).string()), kClosingEntry) &&
           ends_with(read_whole((d / file_names::kResult).string()), kEndLine) && printed_result(dir) == 0;
}

void read_fields_extents(const std::string& fields_path, CaseFigures& figures) {
    fields_read::StoredExtents stored;
    if (!stored_extents(fields_path, stored)) return;
    std::vector<std::string> values;
    // Negative values are the file's codes for an extent that could not be determined.
    for (const double e : stored.extent) values.push_back(std::isnan(e) || e < 0.0 ? "" : shown(e));
    // The cases ask for the thresholds 1, 2, 3 and 6 K, in this order.
    if (values.size() != 4) return;
    // The file must be of the run whose log gave the row's Lmax: its 1 K extent, printed as the
    // log prints it, is that Lmax (both codes when neither run found one). A case run again by
    // hand leaves another run's file, whose extents must not stand beside this run's figures.
    const auto logged = number_of(figures.Lmax);
    const auto first = number_of(shown(stored.extent[0]));
    if (!logged || !first) return;
    char printed[64];
    std::snprintf(printed, sizeof printed, "%f", *first);
    if (!((*logged < 0.0 && *first < 0.0) || printed == figures.Lmax)) return;
    figures.extent_2K = values[1];
    figures.extent_3K = values[2];
    figures.extent_6K = values[3];
}

CaseOutcome read_case(const std::string& dir, const std::optional<Ending>& ending) {
    const std::filesystem::path d(dir);
    CaseOutcome c;
    const std::string log = read_whole((d / file_names::kLog).string());
    const std::vector<std::string_view> log_lines = split_lines(log);

    std::string error_entry;
    for (const std::string_view line : log_lines)
        if (line.substr(0, 2) == "0 " && error_entry.empty()) error_entry = std::string(trim(line.substr(2)));
    const std::optional<int> printed = printed_result(dir);

    if (case_complete(dir) && error_entry.empty() && printed.value_or(0) == 0 &&
        (!ending || (ending->exited && ending->status == 0))) {
        c.state = CaseState::complete;
    } else if (!error_entry.empty()) {
        // A returned error prints its result; a fatal numerical stop ends with status 1 and prints none.
        c.state = CaseState::failed;
        c.result = printed.value_or(ending && ending->exited ? ending->status : 1);
        c.reason = latin1_to_utf8(error_entry);
        c.stop = stop_kind_of(error_entry);
    } else if (printed && *printed != 0) {
        // A run that completed its files but not the fields file (result 3) says why in the
        // last line of its standard error; the lines before it are notes of the run (the grid,
        // the heat budget).
        c.state = CaseState::failed;
        c.result = *printed;
        std::string why = read_whole((d / file_names::kCaseStderr).string());
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        if (const std::size_t start = why.rfind('\n'); start != std::string::npos) why.erase(0, start + 1);
        c.reason = why.empty() ? "varn printed result " + std::to_string(*printed) : why;
    } else if (ending) {
        c.state = CaseState::failed;
        c.result = printed.value_or(ending->exited ? ending->status : -1);
        if (!ending->exited)
            c.reason = "varn ended by signal " + std::to_string(ending->status);
        else if (ending->status == kCannotStart && !printed)
            c.reason =
                "varn could not be started in the case folder (see " + std::string(file_names::kCaseStderr) + ")";
        else
            c.reason = "varn ended without completing its output files";
    } else {
        return c;
    }

    // Only a complete run's figures stand in its row: a failed run's log, result file or fields
    // file may be cut short or left from an earlier run.
    if (c.state != CaseState::complete) return c;
    read_log_figures(log_lines, c.figures);
    const std::string result = read_whole((d / file_names::kResult).string());
    read_result_figures(split_lines(result), c.figures, c.outline);
    read_fields_extents((d / file_names::kFields).string(), c.figures);
    return c;
}

}  // namespace study
