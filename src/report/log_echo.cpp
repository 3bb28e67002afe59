#include "report/log_echo.hpp"

#include <charconv>
#include <cstdlib>

#include "core/text.hpp"

namespace report {

namespace {

// The labels of the parameter echo as the log prints them: code, label padded to its column.
struct EchoLabel {
    const char* prefix;  // text before the number, after the line break
    const char* name;
};
constexpr EchoLabel kEchoLabels[] = {
    {"3 year   ", "year"},   {"3 mon    ", "mon"},    {"3 step   ", "step"},    {"3 nc_y   ", "nc_y"},
    {"3 Gdz    ", "Gdz"},    {"3 BCST   ", "BCST"},   {"3 ne     ", "ne"},      {"3 cvs    ", "cvs"},
    {"3 cvw    ", "cvw"},    {"4 cv     ", "cv"},     {"3 lamb_A ", "lamb_A"},  {"3 lamb_H ", "lamb_H"},
    {"3 lamb_W ", "lamb_W"}, {"4 lamAqu ", "lamAqu"}, {"4 alfa(r)", "alfa(r)"}, {"3 H      ", "H"},
    {"3 A      ", "A"},      {"3 nst    ", "nst"},    {"3 kf     ", "kf"},      {"3 j      ", "j"},
    {"3 VBY    ", "VBY"},    {"3 zB     ", "zB"},     {"3 LFB    ", "LFB"},     {"4 QBmean ", "QBmean"},
    {"4 TEBm   ", "TEBm"},   {"4 T_BCm  ", "T_BCm"},  {"4 Bmean  ", "Bmean"},   {"4 Qmax   ", "Qmax"},
    {"4 Bmax   ", "Bmax"},   {"4 x0max  ", "x0max"},  {"3 Gdx    ", "Gdx"},     {"3 minx_o ", "minx_o"},
    {"3 maxx_o ", "maxx_o"}, {"3 ACCUR  ", "ACCUR"},  {"3 DT_INIT", "DT_INIT"}, {"3 DT_MIN ", "DT_MIN"},
    {"3 DT_MAX ", "DT_MAX"},
};

// The warnings the program writes, by the start of their text, with what each means.
struct KnownWarning {
    const char* start;  // ISO-8859-1, after "1 "
    const char* meaning;
};
constexpr KnownWarning kKnownWarnings[] = {
    {"PROBLEMS WITH ODE SOLVER",
     "The conduction integrator reached its smallest step (DT_MIN times the reference step) without meeting the "
     "accuracy ACCUR and went on with that step: the temperatures of those steps are less accurate than asked. A "
     "few are harmless; many mean that ACCUR is too strict for DT_MIN and the layers, and the result should be "
     "checked with a larger DT_MIN or a looser ACCUR."},
    {"Fehler in Ausgaberoutine xy Ebenen",
     "The plan-view search for the edge of the capture zone found no edge (the point lies at or upstream of the "
     "stagnation point) or did not converge; its error value 3.0 or -3.0 m entered a width (LY or the capture "
     "row). Widths across the flow of that run are doubtful."},
    {"Warning Gdz Eingabe", "The layer thickness asked for or chosen was above 3.0 m and was limited to 3.0 m."},
};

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
    std::string meaning = "A warning this report does not know; see the log.";
    std::string entry = kind_text(body);
    for (const KnownWarning& w : kKnownWarnings)
        if (starts_with(body, w.start)) {
            meaning = w.meaning;
            // One kind however its numbers differ.
            if (std::string_view(w.start) != "PROBLEMS WITH ODE SOLVER")
                entry = latin1_to_utf8(w.start);
            else
                entry = latin1_to_utf8(body);
            break;
        }
    for (WarningKind& k : out.warnings)
        if (k.entry == entry) {
            ++k.count;
            return;
        }
    out.warnings.push_back({entry, meaning, 1});
}

}  // namespace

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
    for (std::string_view line : split_lines(log_text)) {
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (starts_with(line, "1 ")) {
            count_warning(out, line.substr(2));
            continue;
        }
        if (starts_with(line, "2 AUTOSET gw.")) {
            out.autoset.emplace_back(line.substr(13));
            continue;
        }
        if (starts_with(line, "2 Eingabe step > 50")) out.step_limited = true;
        if (starts_with(line, "2 Eingabe nc_y >>")) out.nc_y_limited = true;
        if (starts_with(line, "2 Vollkommener") || starts_with(line, "2 Unvollkommener")) echo_done = true;
        const struct {
            const char* prefix;
            int* count;
        } counts[] = {{"2 nzA    ", &out.nzA},
                      {"2 nzH    ", &out.nzH},
                      {"2 nzS    ", &out.nzS},
                      {"2 nzpu   ", &out.nzpu},
                      {"2 nz     ", &out.nz}};
        for (const auto& c : counts)
            if (starts_with(line, c.prefix)) {
                double v = 0.0;
                if (to_number(line.substr(std::string_view(c.prefix).size()), v)) *c.count = static_cast<int>(v);
            }
        if (echo_done) continue;
        for (const EchoLabel& l : kEchoLabels) {
            if (!starts_with(line, l.prefix)) continue;
            const std::string_view number = line.substr(std::string_view(l.prefix).size());
            double v = 0.0;
            if (to_number(number, v) && out.find(l.name) == nullptr) {
                std::string text(number);
                while (!text.empty() && text.front() == ' ') text.erase(0, 1);
                out.echo.push_back({l.name, l.prefix[0] - '0', v, text});
            }
            break;
        }
    }
    // The Gdz warning carries the value asked for.
    for (std::string_view line : split_lines(log_text))
        if (starts_with(line, "1 Warning Gdz Eingabe = ")) {
            double v = 0.0;
            std::string_view rest = line.substr(24);
            rest = rest.substr(0, rest.find(' '));
            if (to_number(rest, v)) out.Gdz_asked = v;
            break;
        }
    return out;
}

}  // namespace report
