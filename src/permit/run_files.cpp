#include "permit/run_files.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/constants.hpp"
#include "core/file_read.hpp"
#include "core/output_format.hpp"
#include "core/parameter_layout.hpp"

namespace permit {

namespace {

// The lines of the result file and the log entries, as the run writes them. Each begins with
// its own line break, which the line split removes; a conversion stands for the number on the line.
using namespace output_format;
using parameter_layout::echo_of;

// Longest run of a file line quoted in a message.
constexpr std::size_t kQuoteLength = 60;

// No run writes a temperature beyond ±1e6 °C nor a length beyond ±1e6 m; a larger value is
// a damaged or foreign file, and refusing it keeps every span the figures form finite.
constexpr double kLargestValue = 1e6;
// Positions along the flow go as far as varn's output grid may reach: its most points at the
// widest spacing it accepts (a fast flow with an automatic window reaches thousands of km).
constexpr double kLargestPosition = varn::kMaxOutputPoints * varn::kMaxAnomalyLength;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the start of s as printf writes it with %d (an optional minus and
// digits) or with %f (the same, then optionally a point and more digits); 0 when there is none.
std::size_t number_length(std::string_view s, bool integer) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == digits) return 0;
    if (!integer && i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
    }
    return i;
}

// Converts a whole token written by %d or %f; false for anything else (also nan and inf).
bool to_number(std::string_view tok, bool integer, double& v) {
    if (tok.empty() || number_length(tok, integer) != tok.size()) return false;
    const char* end = tok.data() + tok.size();
    if (integer) {
        int n = 0;
        const auto r = std::from_chars(tok.data(), end, n);
        if (r.ec != std::errc() || r.ptr != end) return false;
        v = n;
        return true;
    }
    const auto r = std::from_chars(tok.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}

// Matches one line against a printf format of the run (its leading line break left out):
// literal text must agree byte for byte, each %d, %f or %lf takes one number into v.
// Returns the number of conversions, or -1 when the line does not have that form.
int scan_format(std::string_view line, std::string_view fmt, double* v, int max_values) {
    if (!fmt.empty() && fmt.front() == '\n') fmt.remove_prefix(1);
    std::size_t li = 0;
    std::size_t fi = 0;
    int n = 0;
    while (fi < fmt.size()) {
        if (fmt[fi] != '%') {
            if (li >= line.size() || line[li] != fmt[fi]) return -1;
            ++li;
            ++fi;
            continue;
        }
        const bool integer = fmt.substr(fi, 2) == "%d";
        fi += integer ? 2 : (fmt.substr(fi, 3) == "%lf" ? 3 : 2);
        const std::size_t len = number_length(line.substr(li), integer);
        double value = 0.0;
        if (len == 0 || !to_number(line.substr(li, len), integer, value)) return -1;
        if (n < max_values) v[n] = value;
        ++n;
        li += len;
    }
    return li == line.size() ? n : -1;
}

// A file line shown in a message: UTF-8, shortened, in quotes.
std::string quote(std::string_view line) {
    std::string s = latin1_to_utf8(line.substr(0, kQuoteLength));
    if (line.size() > kQuoteLength) s += "...";
    return "\"" + s + "\"";
}

// Walks a file line by line and records the first fault.
struct Reader {
    std::vector<std::string_view> lines;
    std::string name;
    ReadError* err = nullptr;
    std::size_t next = 0;  // index of the next line to take
};

bool fail(Reader& r, std::size_t line_no, std::string what) {
    r.err->file = r.name;
    r.err->line = static_cast<int>(line_no);
    r.err->what = std::move(what);
    return false;
}

// Line number (1-based) of the line taken last.
std::size_t current(const Reader& r) { return r.next; }

bool take(Reader& r, const std::string& expected, std::string_view& line) {
    if (r.next >= r.lines.size()) return fail(r, r.lines.size(), "the file ends here; expected " + expected + " next");
    line = r.lines[r.next++];
    return true;
}

bool within_range(double v, double largest = kLargestValue) { return std::fabs(v) <= largest; }

std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string out_of_range(const std::string& what, double v, double largest = kLargestValue) {
    return what + " is " + number_text(v) + ", outside \u00b1" +
           (largest == kLargestValue ? "1e6" : number_text(largest)) + ": no run writes such a value";
}

bool expect_line(Reader& r, const char* fmt, const std::string& what, double* v = nullptr, int n = 0,
                 double largest = kLargestValue) {
    std::string_view line;
    if (!take(r, what, line)) return false;
    if (scan_format(line, fmt, v, n) != n) return fail(r, current(r), "expected " + what + ", found " + quote(line));
    for (int i = 0; i < n; ++i)
        if (!within_range(v[i], largest))
            return fail(r, current(r), "the value on " + out_of_range(what, v[i], largest));
    return true;
}

// One data row along x or down the z vector: `count` numbers separated by blanks.
bool read_row(Reader& r, int count, const std::string& what, std::vector<double>& row, double largest = kLargestValue) {
    std::string_view line;
    if (!take(r, what, line)) return false;
    row.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        const std::string_view tok = line.substr(i, j - i);
        double v = 0.0;
        if (!to_number(tok, false, v))
            return fail(
                r, current(r),
                "value " + std::to_string(row.size() + 1) + " of " + what + ", " + quote(tok) + ", is not a number");
        if (!within_range(v, largest))
            return fail(r, current(r),
                        out_of_range("value " + std::to_string(row.size() + 1) + " of " + what, v, largest));
        row.push_back(v);
        i = j;
    }
    if (static_cast<int>(row.size()) != count)
        return fail(r, current(r),
                    what + " holds " + std::to_string(row.size()) + " values, expected " + std::to_string(count));
    return true;
}

bool read_rows(Reader& r, int rows, int count, const std::string& what, std::vector<std::vector<double>>& out) {
    out.clear();
    for (int k = 0; k < rows; ++k) {
        out.emplace_back();
        if (!read_row(r, count, what + " (row " + std::to_string(k + 1) + " of " + std::to_string(rows) + ")",
                      out.back()))
            return false;
    }
    return true;
}

// An extent line: its value, or empty when the run reports that it could not be computed.
bool read_extent(Reader& r, const char* value_fmt, const char* none_fmt, const std::string& what,
                 std::optional<double>& out) {
    std::string_view line;
    if (!take(r, what, line)) return false;
    double v = 0.0;
    if (scan_format(line, value_fmt, &v, 1) == 1) {
        if (!within_range(v)) return fail(r, current(r), out_of_range("the value on " + what, v));
        out = v;
        return true;
    }
    if (scan_format(line, none_fmt, &v, 1) == 1) {
        out.reset();
        return true;
    }
    return fail(r, current(r), "expected " + what + ", found " + quote(line));
}

// A complete file ends with its last line; one line break after it is tolerated.
bool expect_end(Reader& r, const std::string& last) {
    const std::size_t rest = r.lines.size() - r.next;
    if (rest == 0 || (rest == 1 && r.lines.back().empty())) return true;
    return fail(r, r.next + 1, "text after " + last + ": " + quote(r.lines[r.next]));
}

std::string month_text(std::size_t m) { return "month " + std::to_string(m); }

}  // namespace

std::vector<double> grid_x(const ResultFile& r) {
    std::vector<double> xs;
    double x = r.x_first;
    for (int i = 0; i < r.x_count; ++i) {
        xs.push_back(x);
        x = x + r.Gdx;
    }
    return xs;
}

bool parse_result_text(std::string_view text, const std::string& name, ResultFile& out, ReadError& err) {
    Reader r{split_lines(text), name, &err};
    out = ResultFile{};
    if (text.empty()) return fail(r, 1, "the file is empty: the run ended before writing its results (see log.txt)");

    std::string_view line;
    if (!take(r, "an empty first line", line)) return false;
    if (!line.empty())
        return fail(
            r, 1,
            "expected an empty first line (every line of the file begins with its line break), found " + quote(line));
    if (!expect_line(r, kTitle, "the title line \"VARN OUTPUT FILE\"")) return false;
    if (!expect_line(r, kGdxLine, "the x spacing line (Gdx)", &out.Gdx, 1)) return false;
    if (!expect_line(r, kGdzLine, "the z spacing line (Gdz)", &out.Gdz, 1)) return false;
    if (!expect_line(r, kXFirstLine, "the line of the first grid point (Minimum Wert x)", &out.x_first, 1,
                     kLargestPosition))
        return false;
    if (!expect_line(r, kXLastLine, "the line of the last grid point (Maximal Wert x)", &out.x_last, 1,
                     kLargestPosition))
        return false;
    if (!(out.Gdx > 0.0) || !(out.Gdz > 0.0))
        return fail(r, current(r), "the output grid is not usable: it needs Gdx > 0 and Gdz > 0");
    double count = 0.0;
    if (!expect_line(r, kXCountLine, "the line with the number of grid points in x", &count, 1)) return false;
    // No run writes more than a million points along x (the fields reader's bound, too).
    if (!(count >= 0.0 && count <= 1e6 && count == std::floor(count)))
        return fail(r, current(r), "the output grid cannot have " + std::to_string(count) + " points along x");
    out.x_count = static_cast<int>(count);
    // The grid is the running sum from x_first in steps of Gdx; its last point is x_last. An
    // empty grid (maxx_out upstream of x_first) has no last point: the line then holds x_first
    // (files of some earlier versions hold maxx_out there, upstream of x_first).
    double x = out.x_first;
    for (int i = 1; i < out.x_count; ++i) x = x + out.Gdx;
    if (out.x_count > 0 && std::fabs(x - out.x_last) > 0.5 * out.Gdx)
        return fail(r, current(r),
                    std::to_string(out.x_count) + " grid points from x_first in steps of Gdx end at " +
                        std::to_string(x) + " m, not at the last grid point " + std::to_string(out.x_last) + " m");
    if (out.x_count == 0 && !(out.x_last <= out.x_first))
        return fail(r, current(r),
                    "the output grid has no point along x, yet its end " + std::to_string(out.x_last) +
                        " m lies downstream of the first grid point " + std::to_string(out.x_first) + " m");
    if (!read_row(r, out.x_count, "the row of x positions", out.x, kLargestPosition)) return false;
    if (!expect_line(r, kZCountLine, "the line with the number of depths in z", &count, 1)) return false;
    if (count < 2.0)
        return fail(
            r, current(r),
            "the section has " + std::to_string(static_cast<int>(count)) + " depths; a report needs at least 2");
    out.nz = static_cast<int>(count) - 1;
    if (!read_row(r, out.nz + 1, "the row of depths", out.z)) return false;

    // One temperature section per month of the final year, as long as month headings follow.
    for (;;) {
        const std::size_t m = out.section.size() + 1;
        double mon = 0.0;
        if (r.next < r.lines.size() && scan_format(r.lines[r.next], kMonthHeading, &mon, 1) == 1) {
            ++r.next;
            if (mon < 1.0 || static_cast<std::size_t>(mon) != m)
                return fail(r, current(r),
                            "the heading gives MON = " + std::to_string(static_cast<int>(mon)) +
                                ", expected the next month, " + std::to_string(m));
            out.section.emplace_back();
            if (!read_rows(r, out.nz + 1, out.x_count, "the temperature section of " + month_text(m),
                           out.section.back()))
                return false;
            continue;
        }
        if (m == 1) {
            expect_line(r, kMonthHeading, "the heading of the temperature section of month 1", &mon, 1);
            return false;
        }
        if (!expect_line(
                r, kMeansHeading,
                "the heading of the temperature section of " + month_text(m) + " or the heading of the monthly means"))
            return false;
        break;
    }
    const int months = static_cast<int>(out.section.size());

    if (!read_rows(r, months, out.x_count, "the monthly means", out.monthly_mean)) return false;
    if (!read_extent(r, kLmaxLine, kLmaxNoneLine, "the line of the anomaly's extent (Maximale Ausbreitung)", out.Lmax))
        return false;
    if (!read_extent(r, kLmaxMeanLine, kLmaxMeanNoneLine,
                     "the line of the extent of the filter-layer mean (Maximale Ausbreitung ... Mittelwert)",
                     out.Lmax_mean))
        return false;
    if (!expect_line(r, kLYLine, "the line of the anomaly's width (Max Breite)", &out.LY, 1)) return false;
    if (!expect_line(r, kBmaxLine, "the line of the capture width (Max hydraulische Breite)", &out.Bmax, 1))
        return false;
    if (!read_row(r, out.x_count, "the row of capture half-widths", out.capture_halfwidth)) return false;
    out.warm_halfwidth.resize(static_cast<std::size_t>(months));
    out.cold_halfwidth.resize(static_cast<std::size_t>(months));
    for (std::size_t m = 0; m < out.section.size(); ++m) {
        if (!read_row(r, out.x_count, "the row of warm half-widths of " + month_text(m + 1), out.warm_halfwidth[m]))
            return false;
        if (!read_row(r, out.x_count, "the row of cold half-widths of " + month_text(m + 1), out.cold_halfwidth[m]))
            return false;
    }
    if (!expect_line(r, kEndLine, "the END FILE line")) return false;
    return expect_end(r, "the END FILE line");
}

bool parse_log_text(std::string_view text, const std::string& name, LogFigures& out, ReadError& err) {
    Reader r{split_lines(text), name, &err};
    out = LogFigures{};
    if (text.empty()) return fail(r, 1, "the log is empty");
    if (!r.lines.front().empty())
        return fail(
            r, 1,
            "expected an empty first line (every entry begins with its line break), found " + quote(r.lines.front()));

    struct Wanted {
        const char* fmt;
        const char* what;
        double values[3];
        int n;
        std::size_t line;  // 0 until found
    };
    using parameter_layout::Param;
    Wanted wanted[] = {
        {echo_of(Param::step), "the echo of the calculation steps per month (3 step)", {}, 1, 0},
        {echo_of(Param::nc_y), "the echo of the column grid length in years (3 nc_y)", {}, 1, 0},
        {echo_of(Param::Gdz), "the echo of the layer thickness (3 Gdz)", {}, 1, 0},
        {kAxesEntry, "the ellipse axes (4 Hauptachsen der Ausbreitungsellipse)", {}, 2, 0},
        {kPlumeEntry, "the plume estimate (4 Berechnung Ingerle)", {}, 3, 0},
        {kNzAEntry, "the layer count above the filter section (2 nzA)", {}, 1, 0},
        {kNzHEntry, "the layer count of the filter section (2 nzH)", {}, 1, 0},
    };
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        const std::string_view line = r.lines[i];
        // A code 0 entry ends a run: its text is the reason why there is nothing to report.
        if (line.substr(0, 2) == "0 ") return fail(r, i + 1, "the run ended with an error: " + quote(line));
        for (Wanted& w : wanted) {
            if (w.line != 0 || line.substr(0, entry_prefix(w.fmt).size()) != entry_prefix(w.fmt)) continue;
            if (scan_format(line, w.fmt, w.values, w.n) != w.n)
                return fail(r, i + 1, "malformed entry; expected " + std::string(w.what) + ", found " + quote(line));
            for (int k = 0; k < w.n; ++k)
                if (!within_range(w.values[k]))
                    return fail(r, i + 1, "a value of " + out_of_range(w.what, w.values[k]));
            w.line = i + 1;
        }
    }
    for (const Wanted& w : wanted)
        if (w.line == 0) return fail(r, r.lines.size(), "the log has no entry for " + std::string(w.what));

    // A finished run closes its log with the success entry.
    r.next = r.lines.size();
    if (r.next > 1 && r.lines.back().empty()) --r.next;
    // Anything else last means the run was stopped (killed, out of time, a full disk) before its end.
    if (scan_format(r.lines[r.next - 1], kClosingEntry, nullptr, 0) != 0)
        return fail(r, r.next,
                    "the log does not end with the closing entry \"2 SUCESS - PROGRAMM TERMINATES "
                    "CORRECT\" but with " +
                        quote(r.lines[r.next - 1]) + ": the run did not finish, so its files are no result");
    if (wanted[0].values[0] < 1.0 || wanted[1].values[0] < 1.0)
        return fail(r, wanted[wanted[0].values[0] < 1.0 ? 0 : 1].line,
                    "the steps per month and the column grid length must be at least 1");
    if (wanted[5].values[0] < 0.0 || wanted[6].values[0] < 1.0)
        return fail(r, wanted[wanted[5].values[0] < 0.0 ? 5 : 6].line,
                    "the layer counts must have nzA >= 0 and nzH >= 1");

    out.step = static_cast<int>(wanted[0].values[0]);
    out.nc_y = static_cast<int>(wanted[1].values[0]);
    out.Gdz = wanted[2].values[0];
    out.Gdz_line = static_cast<int>(wanted[2].line);
    out.LX = wanted[3].values[0];
    out.LY = wanted[3].values[1];
    out.L_Ingerle = wanted[4].values[0];
    out.B_Ingerle = wanted[4].values[1];
    out.nzA = static_cast<int>(wanted[5].values[0]);
    out.nzH = static_cast<int>(wanted[6].values[0]);
    return true;
}

namespace {

bool read_whole(const std::string& path, std::string& text, ReadError& err) {
    std::string why;
    switch (file_read::read_regular_file(path, file_read::kLargeFileCap, text, why)) {
        case file_read::ReadStatus::ok:
            return true;
        case file_read::ReadStatus::missing:
            err = ReadError{path, 0, "cannot open the file"};
            return false;
        case file_read::ReadStatus::refused:
            break;
    }
    // The reason without the path, which the error names already.
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    err = ReadError{path, 0, why};
    return false;
}

}  // namespace

bool read_result_file(const std::string& path, ResultFile& out, ReadError& err) {
    std::string text;
    return read_whole(path, text, err) && parse_result_text(text, path, out, err);
}

bool read_log_file(const std::string& path, LogFigures& out, ReadError& err) {
    std::string text;
    return read_whole(path, text, err) && parse_log_text(text, path, out, err);
}

}  // namespace permit
