#include "input/read_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/constants.hpp"
#include "core/output_format.hpp"
#include "core/parameter_layout.hpp"
#include "input/impossible_values.hpp"
#include "input/input_checks.hpp"
#include "input/site_values.hpp"
#include "input/value_line.hpp"
#include "numerics/scalar.hpp"
#include "core/log.hpp"

namespace {

// Reads the parameter file value by value. Each value is the first item after any blanks,
// tabs and empty lines; whatever follows it on its line is a comment and is discarded, however
// long the line. A carriage return counts as a blank, so CRLF files read like LF files.
// The reader counts physical lines so that a rejected value can be named by its line.
class ValueReader {
public:
    explicit ValueReader(std::FILE* in) : in_(in) {}

    // Discards the rest of the current line, line feed included.
    void skip_line() {
        int c;
        while ((c = std::getc(in_)) != EOF) {
            if (c == '\n') {
                ++line_;
                return;
            }
        }
    }

    // Moves to the next value and takes its first item (everything up to the next blank).
    // False when the file ends first: then no further value can be read.
    bool next_item() {
        int c;
        for (;;) {
            c = std::getc(in_);
            if (c == EOF) return false;
            if (!is_blank(c)) break;
            if (c == '\n') ++line_;
        }
        item_line_ = line_;
        item_.clear();
        while (c != EOF && !is_blank(c)) {
            item_.push_back(static_cast<char>(c));
            c = std::getc(in_);
        }
        if (c == '\n') {
            ++line_;
        } else if (c != EOF) {
            skip_line();
        }
        return true;
    }

    const std::string& item() const { return item_; }
    long item_line() const { return item_line_; }

private:
    // The characters that a number conversion skips before the number.
    static bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    std::FILE* in_;
    long line_ = 1;       // physical line the next character belongs to
    long item_line_ = 0;  // line of the last item taken
    std::string item_;
};

enum class Read { ok, end_of_file, not_finite, too_large };

// Decimal integer at the start of the item: optional sign, then digits; anything after the
// digits is comment. An item that does not start that way leaves the value unchanged.
Read read_int(ValueReader& r, int& value) {
    if (!r.next_item()) return Read::end_of_file;
    const std::string& s = r.item();
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return Read::ok;
    // Magnitudes are collected up to one past the int range, so the sum never overflows.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (s[i] - '0');
        if (magnitude > limit) return Read::too_large;
    }
    const long long v = negative ? -magnitude : magnitude;
    if (v > INT_MAX || v < INT_MIN) return Read::too_large;
    value = static_cast<int>(v);
    return Read::ok;
}

// Real in any decimal notation at the start of the item; anything after it is comment. An item
// that does not start with a number leaves the value unchanged. Infinite or undefined values
// (also numbers too large for a double) are refused.
Read read_real(ValueReader& r, double& value) {
    if (!r.next_item()) return Read::end_of_file;
    const char* start = r.item().c_str();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start) return Read::ok;
    if (!std::isfinite(v)) return Read::not_finite;
    value = v;
    return Read::ok;
}

// The entry of a parameter file that cannot be opened.
constexpr char kCannotOpenInputEntry[] = "\n0    CANNOT OPEN INPUT FILE  \n";

int end_marker_error(RunState& run) {
    return log_error(run, 1, "\n0 ERROR Eingabefehler in varn_input.txt - File ende 999 nicht erreicht\n");
}

// Log entry and result code for a value that could not be taken; 0 when it could.
int refuse(RunState& run, Read result, const ValueReader& r) {
    switch (result) {
        case Read::ok:
            return 0;
        case Read::end_of_file:
            // The file ends before its end marker.
            return end_marker_error(run);
        case Read::not_finite:
            return log_error(run, 1, "%s %ld: Wert ist keine endliche Zahl\n", output_format::kInputLineError,
                             r.item_line());
        case Read::too_large:
            return log_error(run, 1,
                             "%s %ld: Ganzzahl au\xDF"
                             "erhalb des Wertebereichs\n",
                             output_format::kInputLineError, r.item_line());
    }
    return 1;
}

// Reads one monthly series of mon values into entries 1..mon and the line of each value into
// the same entry of lines; entry 0 gets a copy of entry mon, the period before the first in
// the yearly cycle. The series grows line by line, so a file that holds fewer lines than mon
// asks for ends at its end and never costs more memory than its own size.
int read_series(const CheckedInputs& in, RunState& run, const RunOptions& opt, ValueReader& r,
                std::vector<double>& series, std::vector<long>& lines) {
    series.assign(1, 0.0);
    lines.assign(1, 0);
    for (int m = 1; m <= in.mon; ++m) {
        double v = 0.0;
        if (const int code = refuse(run, read_real(r, v), r)) return code;
        if (const int code = check_value_line(run, opt, r.item(), r.item_line(), false)) return code;
        series.push_back(v);
        lines.push_back(r.item_line());
    }
    series[0] = series.back();
    return 0;
}

// Where the line of a value goes that a later check names: the six site values, the output
// spacing and the two limits of the output window; nullptr for the others.
long* line_of(SiteValueLines& site, ValueLines& lines, parameter_layout::Param p) {
    using parameter_layout::Param;
    switch (p) {
        case Param::lamb_A:
            return &site.lamb_A;
        case Param::alfa:
            return &site.alfa;
        case Param::H:
            return &site.H;
        case Param::A:
            return &site.A;
        case Param::kf:
            return &site.kf;
        case Param::j:
            return &site.j;
        case Param::Gdx:
            return &lines.Gdx;
        case Param::minx_out:
            return &lines.minx_out;
        case Param::maxx_out:
            return &lines.maxx_out;
        default:
            return nullptr;
    }
}

// The lines of the values of a monthly series.
std::vector<long>& series_lines(ValueLines& lines, parameter_layout::Param p) {
    using parameter_layout::Param;
    return p == Param::QB ? lines.QB : p == Param::TEB ? lines.TEB : lines.T_BC;
}

// Reads every value of the file in the order of the parameter table; 0 when the end marker
// was found. Notes the lines of the site values and of the values that a later check may refuse.
int read_values(CheckedInputs& in, RunState& run, const RunOptions& opt, std::FILE* file, SiteValueLines& site,
                ValueLines& lines) {
    using namespace parameter_layout;
    ValueReader r(file);
    for (int i = 0; i < kHeaderLines; ++i) r.skip_line();

    long mon_line = 0;
    for (const Row& row : kRows) {
        int code = 0;
        switch (row.kind) {
            case Kind::integer:
                code = refuse(run, read_int(r, in.*row.integer_member), r);
                if (code == 0) code = check_value_line(run, opt, r.item(), r.item_line(), true);
                break;
            case Kind::real:
                code = refuse(run, read_real(r, in.*row.real_member), r);
                if (code == 0) code = check_value_line(run, opt, r.item(), r.item_line(), false);
                break;
            case Kind::series:
                // Every monthly series needs at least one period.
                if (in.mon < 1)
                    return log_error(run, 1, "%s %ld: mon = %d muss mindestens 1 sein\n",
                                     output_format::kInputLineError, mon_line, in.mon);
                code = read_series(in, run, opt, r, in.*row.series_member, series_lines(lines, row.param));
                break;
            case Kind::end_marker: {
                // The end marker has its own check; a slip in it needs no warning.
                int marker = 0;
                if ((code = refuse(run, read_int(r, marker), r)) != 0) return code;
                if (marker != varn::kEndMarker) return end_marker_error(run);
                break;
            }
        }
        if (code != 0) return code;
        if (long* line = line_of(site, lines, row.param)) *line = r.item_line();
        if (row.param == Param::mon) mon_line = r.item_line();
    }
    return 0;
}

// What kind of file a path names that is not a regular file, for the terminal.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

}  // namespace

ParameterFile open_parameter_file(const char* path) {
    ParameterFile input;
    // Opening without blocking: a FIFO without a writer must not hold the run.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        input.why = std::string(path) + ": " + std::strerror(errno);
        return input;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        input.why = std::string(path) + ": " + std::strerror(errno);
        ::close(fd);
        return input;
    }
    if (!S_ISREG(st.st_mode)) {
        input.why = std::string(path) + ": " + kind_of(st.st_mode) + ", not a regular file";
        ::close(fd);
        return input;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    input.file.reset(::fdopen(fd, "r"));
    if (!input.file) {
        input.why = std::string(path) + ": " + std::strerror(errno);
        ::close(fd);
    }
    return input;
}

int read_input(CheckedInputs& in, Model& model, RunState& run, const RunOptions& opt, const char* path) {
    return read_input(in, model, run, opt, open_parameter_file(path));
}

int read_input(CheckedInputs& in, Model& model, RunState& run, const RunOptions& opt, const ParameterFile& input) {
    if (!input.file) return log_error(run, 1, "%s", kCannotOpenInputEntry);
    SiteValueLines site_lines;
    ValueLines lines;
    if (const int code = read_values(in, run, opt, input.file.get(), site_lines, lines)) return code;
    in.maxx_out_line = lines.maxx_out;
    // Only a file read in full to its end marker is judged value by value: in a shifted file
    // the values stand on the wrong lines.
    if (const int code = refuse_impossible_values(in, run, opt, lines)) return code;
    if (const int code = apply_site_values(in, run, opt, site_lines)) return code;

    in.QBmean = vec_mean(in.mon, in.QB.data());
    in.TEBm = vec_mean(in.mon, in.TEB.data());
    in.T_BCm = vec_mean(in.mon, in.T_BC.data());
    run.T_BC_now = in.T_BCm;

    // A partially penetrating well screens only its filter length.
    if (!fully_penetrating(in)) in.H = in.LFB;

    in.alfa = (varn::kPi * in.alfa) / 180;
    in.cv = in.ne * in.cvw + (1 - in.ne) * in.cvs;

    return complete_input(in, model, run);
}

SiteValuePreview preview_site_values(const char* path, const RunOptions& opt) {
    SiteValuePreview out;
    CheckedInputs in;
    RunState run;  // no log: the entries of a refused file are kept in run.error_entry alone
    const ParameterFile input = open_parameter_file(path);
    if (!input.file) {
        out.code = log_error(run, 1, "%s", kCannotOpenInputEntry);
    } else {
        SiteValueLines site_lines;
        ValueLines lines;
        out.code = read_values(in, run, opt, input.file.get(), site_lines, lines);
        if (out.code == 0) out.code = refuse_impossible_values(in, run, opt, lines);
        if (out.code == 0) out.replaced = replaced_site_values(in, opt, site_lines);
        out.months = in.mon;
    }
    out.error_entry = run.error_entry;
    return out;
}
