#include "report/log_echo.hpp"

#include <charconv>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "core/output_format.hpp"
#include "core/parameter_layout.hpp"
#include "core/text.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

// The warnings the program writes, by their format, with what each means (a text of the tables).
struct KnownWarning {
    const char* entry;  // the warning's log format
    texts::T meaning;
};
constexpr KnownWarning kKnownWarnings[] = {
    {output_format::kOdeSolverEntry, texts::T::report_warning_ode},
    {output_format::kPlanViewFaultEntry, texts::T::report_warning_plan_view},
    {output_format::kGdzLimitEntry, texts::T::report_warning_gdz},
};

// A warning's kind: the text of its format after the code, up to its first value (" = %lf")
// ("Warning Gdz Eingabe"); a warning without a value is its whole text.
std::string_view warning_kind(const char* entry) {
    std::string_view k = output_format::entry_prefix(entry).substr(2);
    k = k.substr(0, k.find(" = "));
    while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
    return k;
}

// The text of a log line before its value, without the line break ("2 nzA    ").
std::string_view before_value(const char* entry) { return output_format::entry_prefix(entry); }

// The code and first word of an entry ("2 Vollkommener"), by which a status entry is told.
std::string_view code_and_word(const char* entry) {
    const std::string_view p = before_value(entry);
    return p.substr(0, p.find(' ', 2));
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool to_number(std::string_view s, double& v) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The text of an entry up to its first number (where the kinds differ only in their values).
std::string kind_text(std::string_view line) {
    std::size_t end = line.size();
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if (line[i] == ' ' && (line[i + 1] == '-' || (line[i + 1] >= '0' && line[i + 1] <= '9'))) {
            end = i;
            break;
        }
    std::string_view k = line.substr(0, end);
    while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
    return latin1_to_utf8(k);
}

void count_warning(LogEcho& out, std::string_view body) {
    ++out.warning_total;
    int known = -1;
    std::string entry = kind_text(body);
    for (const KnownWarning& w : kKnownWarnings)
        if (starts_with(body, warning_kind(w.entry))) {
            known = static_cast<int>(&w - kKnownWarnings);
            // One kind however its numbers differ.
            entry = latin1_to_utf8(warning_kind(w.entry));
            break;
        }
    for (WarningKind& k : out.warnings)
        if (k.entry == entry) {
            ++k.count;
            return;
        }
    WarningKind k{entry, "", 1, known};
    k.meaning = warning_meaning(k, texts::Language::en);
    out.warnings.push_back(std::move(k));
}

}  // namespace

std::string warning_meaning(const WarningKind& k, texts::Language lang) {
    const bool known = k.known >= 0 && k.known < static_cast<int>(std::size(kKnownWarnings));
    return texts::text(lang, known ? kKnownWarnings[k.known].meaning : texts::T::report_warning_unknown);
}

const EchoEntry* LogEcho::find(std::string_view name) const {
    for (const EchoEntry& e : echo)
        if (e.name == name) return &e;
    return nullptr;
}

bool LogEcho::automatic(std::string_view name) const {
    for (const std::string& a : autoset)
        if (a == name) return true;
    return false;
}

LogEcho parse_log_echo(std::string_view log_text) {
    LogEcho out;
    bool echo_done = false;  // the echo ends with the well-type entry; later code 3/4 entries are results
    constexpr std::string_view autoset = output_format::autoset_prefix();
    for (std::string_view line : split_lines(log_text)) {
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (starts_with(line, "1 ")) {
            count_warning(out, line.substr(2));
            continue;
        }
        if (starts_with(line, autoset)) {
            out.autoset.emplace_back(line.substr(autoset.size()));
            continue;
        }
        if (starts_with(line, before_value(output_format::kStepLimitEntry))) out.step_limited = true;
        if (starts_with(line, before_value(output_format::kNcYLimitEntry))) out.nc_y_limited = true;
        if (starts_with(line, code_and_word(output_format::kFullWellEntry)) ||
            starts_with(line, code_and_word(output_format::kPartialWellEntry)))
            echo_done = true;
        const struct {
            std::string_view prefix;
            int* count;
        } counts[] = {{before_value(output_format::kNzAEntry), &out.nzA},
                      {before_value(output_format::kNzHEntry), &out.nzH},
                      {before_value(output_format::kNzSEntry), &out.nzS},
                      {before_value(output_format::kNzpuEntry), &out.nzpu},
                      {before_value(output_format::kNzEntry), &out.nz}};
        for (const auto& c : counts)
            if (starts_with(line, c.prefix)) {
                double v = 0.0;
                if (to_number(line.substr(c.prefix.size()), v)) *c.count = static_cast<int>(v);
            }
        if (echo_done) continue;
        // The echo of a parameter or of a value derived from them.
        const auto take = [&out, line](const char* echo) {
            const std::string_view prefix = before_value(echo);
            if (!starts_with(line, prefix)) return false;
            const std::string_view number = line.substr(prefix.size());
            const std::string_view name = parameter_layout::echo_label(echo);
            double v = 0.0;
            if (to_number(number, v) && out.find(name) == nullptr) {
                std::string text(number);
                while (!text.empty() && text.front() == ' ') text.erase(0, 1);
                out.echo.push_back({std::string(name), prefix[0] - '0', v, text});
            }
            return true;
        };
        bool taken = false;
        for (const parameter_layout::Row& r : parameter_layout::kRows)
            if (!taken && r.echo != nullptr) taken = take(r.echo);
        for (const parameter_layout::DerivedRow& d : parameter_layout::kDerivedRows)
            if (!taken && d.echo != nullptr) taken = take(d.echo);
    }
    // The Gdz warning carries the value asked for.
    const std::string_view gdz_warning = before_value(output_format::kGdzLimitEntry);
    for (std::string_view line : split_lines(log_text))
        if (starts_with(line, gdz_warning)) {
            double v = 0.0;
            std::string_view rest = line.substr(gdz_warning.size());
            rest = rest.substr(0, rest.find(' '));
            if (to_number(rest, v)) out.Gdz_asked = v;
            break;
        }
    return out;
}

}  // namespace report
