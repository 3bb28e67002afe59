/*
 * Decides whether the input file in a run's directory can be shown beside that run's results, and
 * which site values the run worked with. The input text is cut into one item per value line, and
 * the items are picked by position, which depends on the month count read early on. The parsed
 * values are then printed the way the log prints them and compared as text with the log's echoes,
 * so a file edited after the run is noticed when a compared value no longer matches. Reading stops
 * at the first failure, which leaves a reason and an English note in the result; the header lines
 * are filled in only when every check has passed.
 */
#include "permit/run_inputs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "core/file_read.hpp"
#include "core/constants.hpp"
#include "core/file_names.hpp"
#include "core/output_format.hpp"
#include "core/parameter_layout.hpp"
#include "core/text.hpp"
#include "texts/texts.hpp"

namespace permit {

namespace {

using output_format::entry_prefix;
using parameter_layout::echo_prefix;
using parameter_layout::Param;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first item of every value line after the header lines: blanks and empty lines before it
// are skipped, the rest of its line is comment.
std::vector<std::string_view> value_items(std::string_view text) {
    // A text with fewer lines than the header leaves pos at its end, so the result is an empty
    // list and not an error; parse_input_text catches that by counting the items.
    std::size_t pos = 0;
    for (int i = 0; i < parameter_layout::kHeaderLines && pos < text.size(); ++i) {
        const std::size_t nl = text.find('\n', pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    // The items are views into text, not copies, so the caller has to keep text alive while it
    // uses them.
    std::vector<std::string_view> items;
    while (pos < text.size()) {
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        if (pos >= text.size()) break;
        std::size_t end = pos;
        while (end < text.size() && !is_blank(text[end])) ++end;
        items.push_back(text.substr(pos, end - pos));
        const std::size_t nl = text.find('\n', end);
        // Going on after the newline drops the rest of the line: "3.5 6.0 note" yields the single
        // item "3.5".
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    return items;
}

// An integer as varn reads it: optional sign and digits, anything after them is comment; a word
// is 0. False when it lies outside the int range (varn refuses such a file).
bool to_int(std::string_view item, int& value) {
    std::size_t i = 0;
    const bool negative = !item.empty() && item[0] == '-';
    if (!item.empty() && (item[0] == '-' || item[0] == '+')) ++i;
    long long magnitude = 0;
    for (; i < item.size() && is_digit(item[i]); ++i) {
        magnitude = magnitude * 10 + (item[i] - '0');
        // Checked after every digit, so the next multiplication by ten cannot overflow long long.
        // The bound is INT_MAX + 1 because that magnitude is still valid with a minus sign:
        // "-2147483648" passes, while "2147483648" gets through here and is refused by the range
        // test below.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
    }
    const long long v = negative ? -magnitude : magnitude;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = static_cast<int>(v);
    return true;
}

// A real as varn reads it: whatever strtod takes from the start of the item; a word is 0.
double to_real(std::string_view item) {
    // A string_view need not end in a null character, which strtod relies on, hence the copy.
    const std::string s(item);
    return std::strtod(s.c_str(), nullptr);
}

// Prints with six decimals, the form in which values are compared with the log: 0.12345678 becomes
// "0.123457". Values that differ only beyond the sixth decimal can therefore give the same text.
std::string lf(double v) {
    std::string s;
    append(s, "%lf", v);
    return s;
}

std::string whole(int v) { return std::to_string(v); }

// An empty vector would give 0/0, which is NaN. The series that parse_input_text accepts have at
// least one month.
double mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

// The text of the log's first entry that starts with prefix, without trailing blanks.
bool echo(std::string_view log, std::string_view prefix, std::string& value) {
    // The leading newline ties the prefix to the start of a line, so the same words in the middle
    // of a line do not match. An entry on the very first line of the log is not found either.
    std::string key = "\n";
    key += prefix;
    const std::size_t at = log.find(key);
    if (at == std::string_view::npos) return false;
    const std::size_t from = at + key.size();
    std::size_t to = log.find('\n', from);
    if (to == std::string_view::npos) to = log.size();
    while (to > from && is_blank(log[to - 1])) --to;
    // Only trailing blanks were cut; blanks between the prefix and the value stay and would make
    // the text comparison fail.
    value = std::string(log.substr(from, to - from));
    return true;
}

bool read_text(const std::filesystem::path& p, std::string& text) {
    std::string why;
    return file_read::read_regular_file(p.string(), file_read::kSmallFileCap, text, why) == file_read::ReadStatus::ok;
}

// When the file was last written, as "YYYY-MM-DD HH:MM UTC"; empty when unknown.
std::string modified_utc(const std::filesystem::path& p) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return "";
    std::tm tm{};
    if (gmtime_r(&st.st_mtime, &tm) == nullptr) return "";
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm) == 0) return "";
    return buf;
}

// The file's value of a site value.
double file_value(const InputFile& in, Param p) {
    // Has to cover every parameter that site_values_by_rank() lists: one without a case here would
    // silently count as 0.0 in the file.
    switch (p) {
        case Param::kf:
            return in.kf;
        case Param::j:
            return in.j;
        case Param::H:
            return in.H;
        case Param::A:
            return in.A;
        case Param::alfa:
            return in.alfa;
        case Param::lamb_A:
            return in.lamb_A;
        default:
            return 0.0;
    }
}

// The text that the log's echo shows for value v of a site value (alfa is echoed in radians).
std::string echoed_text(const SiteRow& r, double v) { return lf(parameter_layout::in_force(*r.row, v)); }

// True when s is well-formed UTF-8 (no overlong forms or surrogates are looked for: a header
// line is shown, not interpreted).
bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of continuation bytes: 0xC3 >> 5 is 0x6, so one follows.
        // A stray continuation byte such as 0x80 fits none of the patterns and gives -1.
        const int follow = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // The length test comes before the loop that looks ahead, so a sequence cut off at the end
        // of the line is refused without reading past it.
        if (follow < 0 || i + static_cast<std::size_t>(follow) >= s.size()) return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 0x2) return false;
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

}  // namespace

std::vector<SiteRow> site_rows(const InputFile& in) {
    std::vector<SiteRow> rows;
    for (const Param p : parameter_layout::site_values_by_rank())
        rows.push_back({&parameter_layout::row(p), file_value(in, p)});
    return rows;
}

std::vector<std::string> header_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (int i = 0; i < parameter_layout::kHeaderLines && pos < text.size(); ++i) {
        const std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Decided line by line: a line that is not valid UTF-8 is taken as Latin-1 and converted,
        // while its neighbours stay as they are.
        lines.push_back(valid_utf8(line) ? std::string(line) : latin1_to_utf8(line));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    return lines;
}

bool parse_input_text(std::string_view text, InputFile& out, std::string& problem) {
    using parameter_layout::first_value;
    // Clears whatever an earlier parse left. On failure out can still be partly filled, so its
    // values count only when the result is true.
    out = InputFile{};
    const std::vector<std::string_view> items = value_items(text);
    // The month count is not known yet, so only the items ahead of the first series can be
    // required here. That makes the three integer reads below stay within the list.
    if (items.size() < first_value(Param::QB, 0)) {
        problem = "the file ends before its monthly series";
        return false;
    }
    const auto integer = [&](Param p, int& v) {
        if (to_int(items[first_value(p, 0)], v)) return true;
        problem = "an integer out of range";
        return false;
    };
    if (!integer(Param::year, out.year) || !integer(Param::mon, out.mon) || !integer(Param::VBY, out.VBY)) return false;
    if (out.mon < 1) {
        problem = "mon is below 1";
        return false;
    }
    const int mon = out.mon;
    // The full length follows from mon. This test must precede the reads below, which index items
    // without any check of their own.
    if (items.size() < parameter_layout::value_count(mon)) {
        problem = "the file ends before its end marker";
        return false;
    }
    // Positions are taken with the real mon, since values behind the monthly series move back as
    // the series grow.
    const auto real = [&](Param p) { return to_real(items[first_value(p, mon)]); };
    out.lamb_A = real(Param::lamb_A);
    out.alfa = real(Param::alfa);
    out.H = real(Param::H);
    out.A = real(Param::A);
    out.kf = real(Param::kf);
    out.j = real(Param::j);
    out.LFB = real(Param::LFB);
    out.ne = real(Param::ne);
    out.cvs = real(Param::cvs);
    out.cvw = real(Param::cvw);
    for (std::size_t m = 0; m < static_cast<std::size_t>(mon); ++m) {
        out.QB.push_back(to_real(items[first_value(Param::QB, mon) + m]));
        out.TEB.push_back(to_real(items[first_value(Param::TEB, mon) + m]));
        out.T_BC.push_back(to_real(items[first_value(Param::T_BC, mon) + m]));
    }
    int marker = 0;
    // The count above only shows that there are enough items. The marker shows that they are
    // aligned: a surplus value line earlier in the file would put some other item in this place.
    if (!to_int(items[first_value(Param::end_marker, mon)], marker) || marker != varn::kEndMarker) {
        problem = "the end marker 999 is not in its place";
        return false;
    }
    return true;
}

bool site_source(const InputFile& in, std::string_view log_text, SiteSource& source, std::string& problem) {
    // The file must be the one the run read: the same calendar, well type and series.
    const struct {
        std::string_view prefix;
        const char* name;
        std::string file;
    } same_run[] = {
        {echo_prefix(Param::year), parameter_layout::row(Param::year).name, whole(in.year)},
        {echo_prefix(Param::mon), parameter_layout::row(Param::mon).name, whole(in.mon)},
        {echo_prefix(Param::VBY), parameter_layout::row(Param::VBY).name, whole(in.VBY)},
        {entry_prefix(output_format::kQBmeanEntry), "the mean flow rate QBmean", lf(mean(in.QB))},
        {entry_prefix(output_format::kTEBmEntry), "the mean temperature change TEBm", lf(mean(in.TEB))},
        {entry_prefix(output_format::kT_BCmEntry), "the mean surface temperature T_BCm", lf(mean(in.T_BC))},
    };
    std::string logged;
    for (const auto& s : same_run) {
        if (!echo(log_text, s.prefix, logged)) {
            problem = std::string("the log has no echo of ") + s.name;
            return false;
        }
        // Compared as text, so the file's values must be printed exactly as the log prints them; a
        // difference too small to print goes unnoticed.
        if (logged != s.file) {
            problem = std::string(s.name) + " is " + s.file + " in the file but " + logged + " in the log";
            return false;
        }
    }
    // A partially penetrating well screens its filter length, whatever the mode.
    if (in.VBY != 1 && echo(log_text, echo_prefix(Param::H), logged) && logged != lf(in.LFB)) {
        // Here the log's H is checked against LFB and not against the file's own H, which is why
        // the loop below leaves H out for these wells.
        problem = "H is " + logged + " in the log, not the filter length LFB " + lf(in.LFB) + " of the file";
        return false;
    }

    bool differs = false, fixed_match = true, file_match = true;
    std::string first_mismatch;
    for (const SiteRow& row : site_rows(in)) {
        if (row.row->param == Param::H && in.VBY != 1) continue;
        if (!echo(log_text, echo_prefix(row.row->param), logged)) {
            problem = std::string("the log has no echo of ") + row.name();
            return false;
        }
        // This compares the numbers themselves, while the two matches below compare printed text.
        // Both matches can thus hold although the values differ, for example 0.0000001 and
        // 0.0000002, which both print as 0.000000.
        differs = differs || row.file != row.fixed();
        fixed_match = fixed_match && logged == echoed_text(row, row.fixed());
        const bool file_ok = logged == echoed_text(row, row.file);
        file_match = file_match && file_ok;
        if (!file_ok && first_mismatch.empty())
            first_mismatch = std::string(row.name()) + " is " + echoed_text(row, row.file) + " in the file but " +
                             logged + " in the log";
    }
    // Each match must hold for all rows together. A log that has one value from the fixed set and
    // another from the file, where the two sets print differently, fits neither and is refused.
    if (!fixed_match && !file_match) {
        problem = "the site values of the log are neither the fixed values nor the file's (" + first_mismatch + ")";
        return false;
    }
    // Equal values have to be sorted out first: both matches are then true as well, and the next
    // branch would report the source as unknown.
    if (!differs)
        source = SiteSource::same;
    else if (fixed_match && file_match)
        source = SiteSource::unknown;
    else
        source = fixed_match ? SiteSource::fixed : SiteSource::file;
    return true;
}

std::string not_shown_note(const RunInputs& r, texts::Language lang) {
    switch (r.why) {
        case NotShown::shown:
            return {};
        case NotShown::missing:
            return texts::say<texts::T::permit_inputs_missing>(lang);
        case NotShown::unreadable:
            return texts::say<texts::T::permit_inputs_unreadable>(lang, r.problem);
        case NotShown::other_run:
            return texts::say<texts::T::permit_inputs_other_run>(lang, r.problem);
    }
    return {};
}

RunInputs read_run_inputs(const std::filesystem::path& dir) {
    RunInputs r;
    // Taken from the log's modification time and set before any check, so the date is there even
    // when the inputs are not shown.
    r.run_date = modified_utc(dir / file_names::kLog);
    std::string input, log, problem;
    if (!read_text(dir / file_names::kInput, input)) {
        r.why = NotShown::missing;
        r.note = not_shown_note(r, texts::Language::en);
        return r;
    }
    if (!parse_input_text(input, r.file, problem)) {
        r.why = NotShown::unreadable;
        r.problem = problem;
        r.note = not_shown_note(r, texts::Language::en);
        return r;
    }
    // The log is compared only if it could be read. A log that cannot be read also ends as
    // other_run, with problem still empty because nothing has written to it.
    if (!read_text(dir / file_names::kLog, log) || !site_source(r.file, log, r.source, problem)) {
        r.why = NotShown::other_run;
        r.problem = problem;
        r.note = not_shown_note(r, texts::Language::en);
        return r;
    }
    r.shown = true;
    r.why = NotShown::shown;
    r.header = header_lines(input);
    return r;
}

}  // namespace permit
