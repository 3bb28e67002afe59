#pragma once
// One option parser for every program: a program declares its options as a table (name, whether
// it takes a value and where the value stands, whether it may repeat, its help lines, and what it
// sets) and the parser walks the command line through that table. The wording of a wrong usage
// stays the program's own: the table carries the messages its program has always given.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace options {

// Whether an option takes a value.
enum class Takes {
    nothing,         // a switch: --strict
    value,           // --port=N (or --port N where the table allows it)
    optional_value,  // --netcdf or --netcdf=FILE
};

// Where a value may stand.
enum class ValueForm {
    joined,          // --name=value only
    joined_or_next,  // --name=value or --name value
    next,            // --name value only
};

// Sets what a value chose; false with `error` set when the value is refused.
using Setter = std::function<bool(const std::string& value, std::string& error)>;
// Says what is wrong with a given argument (the whole argument, or the option's name).
using Message = std::function<std::string(const std::string& text)>;

// One row of a program's table, written as a chain: Option("--port").value().set(...).help(...).
struct Option {
    explicit Option(std::string_view option_name = {}) : name(option_name) {}

    Option& alias(std::string_view a) {
        short_name = a;
        return *this;
    }
    Option& value() {
        takes = Takes::value;
        return *this;
    }
    Option& optional_value() {
        takes = Takes::optional_value;
        return *this;
    }
    // A second time is wrong usage, worded by `message` from the second value (empty: "NAME is
    // given twice"); without once() the last one given counts.
    Option& once(Message message = {}) {
        only_once = true;
        twice = std::move(message);
        return *this;
    }
    // Only valid as the one argument on the command line (--help, --version).
    Option& alone() {
        stands_alone = true;
        return *this;
    }
    Option& set(Setter s) {
        setter = std::move(s);
        return *this;
    }
    Option& flag(std::function<void()> f) {
        on_flag = std::move(f);
        return *this;
    }
    // Help lines (split by '\n') after the left column `usage_column` ("--port N"; empty: the name).
    Option& help(std::string_view usage_column, std::string_view text) {
        usage = usage_column;
        help_lines = text;
        return *this;
    }
    Option& help(std::string_view text) {
        help_lines = text;
        return *this;
    }
    Option& column(std::size_t c) {
        help_column = c;
        return *this;
    }

    std::string_view name;        // "--port"; empty: a help row that parses nothing
    std::string_view short_name;  // "-h"; empty: none
    Takes takes = Takes::nothing;
    bool only_once = false;
    bool stands_alone = false;
    Setter setter;                  // takes the value (Takes::value, or optional_value given with '=')
    std::function<void()> on_flag;  // a switch given, or an optional value left out
    Message twice;
    std::string_view usage;
    std::string_view help_lines;  // empty: the option is not listed in the help
    std::size_t help_column = 0;  // where the help text starts; 0: the table's column
    bool free_text = false;       // a paragraph of the help, printed as it stands
};

// A paragraph of the help between the options' rows, printed as it stands.
inline Option text(std::string_view paragraph) {
    Option o;
    o.help_lines = paragraph;
    o.free_text = true;
    return o;
}

struct Table {
    std::vector<Option> options;
    ValueForm form = ValueForm::joined;
    Message unknown;    // for an argument that names no option of the table (the whole argument)
    Message missing;    // for an option whose value is missing (its name); empty: as unknown
    Message not_alone;  // for an option that must stand alone (its name); empty: as unknown
    // Takes an argument that is no option (does not start with '-'); empty: such an argument is
    // unknown.
    Setter operand;
    std::size_t column = 24;  // where the help texts start
};

// Walks `args` (without the program name) through the table, calling the setters in the order
// the arguments stand. False with `error` set on the first wrong usage.
bool parse(const Table& table, const std::vector<std::string>& args, std::string& error);

// The help rows of the table: each option with help text as "  USAGE" padded to its column (two
// blanks at least) and its text, continuation lines indented to the same column.
std::string help_text(const Table& table);

}  // namespace options
