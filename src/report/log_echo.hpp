#pragma once
// What the log says about the run's parameters: the echo of every parameter as the run used it
// (after the automatic choices, the limits and the fixed site values), which values the program
// chose itself, which it limited, the layer counts, and the warnings it wrote, counted by kind.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texts/language.hpp"

namespace report {

// One entry of the log's parameter echo: its label in the log and the number it shows.
struct EchoEntry {
    std::string name;  // the log's label, e.g. "lamb_H", "alfa(r)", "minx_o"
    int code = 3;      // 3 an input parameter, 4 a derived value
    double value = 0.0;
    std::string text;  // the number as printed
};

// A kind of warning (code 1) of the log and how often the run wrote it.
struct WarningKind {
    std::string entry;    // the entry's text up to its first number, UTF-8
    std::string meaning;  // what it means for the result, plain English
    int count = 0;
    int known = -1;  // which of the warnings this report knows, -1 for another
};

// What a kind of warning means for the result, in `lang` (UTF-8 text).
std::string warning_meaning(const WarningKind& k, texts::Language lang);

struct LogEcho {
    std::vector<EchoEntry> echo;                           // in log order
    std::vector<std::string> autoset;                      // "step", "nc_y", "Gdz", "Gdx", "minx_out", "maxx_out"
    bool step_limited = false;                             // step was above 50 and became 50
    bool nc_y_limited = false;                             // nc_y was above year + 1 and became year + 1
    std::optional<double> Gdz_asked;                       // Gdz before it was limited to 3.0 m
    int nzA = -1, nzH = -1, nzS = -1, nzpu = -1, nz = -1;  // layer counts; -1 where the log has none
    std::vector<WarningKind> warnings;                     // every kind that occurs, in order of first appearance
    int warning_total = 0;

    // The echoed value of a label, when the log has it.
    const EchoEntry* find(std::string_view name) const;
    bool automatic(std::string_view name) const;
};

// Reads the echo, the automatic choices and limits, the layer counts and the warnings from the
// text of a log (ISO-8859-1). Never fails: what the log lacks stays empty.
LogEcho parse_log_echo(std::string_view log_text);

}  // namespace report
