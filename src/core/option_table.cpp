/*
 * Walks the arguments once, matching each against the table's rows in order, and passes values to
 * setters, bare switches to on_flag and unmatched arguments without a leading dash to operand.
 * Callbacks run during the walk, so those made before a wrong usage keep their effect when parse
 * returns false. The help text comes from the same rows.
 */
#include "core/option_table.hpp"

namespace options {

namespace {

// The '=' must follow the name directly: with --port, "--port=80" yields "80", "--port=" an empty
// value, and "--ports=1" no match.
bool takes_value_at(const Option& o, const std::string& arg, std::string& value) {
    if (o.name.empty() || arg.size() <= o.name.size() || arg.compare(0, o.name.size(), o.name) != 0 ||
        arg[o.name.size()] != '=')
        return false;
    value = arg.substr(o.name.size() + 1);
    return true;
}

// An empty std::function throws when called, so a table needs its unknown message set.
std::string say(const Message& m, const Message& fallback, const std::string& text) {
    return m ? m(text) : fallback(text);
}

}  // namespace

bool parse(const Table& table, const std::vector<std::string>& args, std::string& error) {
    std::vector<bool> seen(table.options.size(), false);
    const bool joined = table.form != ValueForm::next;
    const bool next = table.form != ValueForm::joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::size_t k = 0;
        bool bare = false;
        std::string value;
        for (; k < table.options.size(); ++k) {
            const Option& o = table.options[k];
            if (o.name.empty()) continue;
            if (a == o.name || (!o.short_name.empty() && a == o.short_name)) {
                bare = true;
                break;
            }
            // A switch written with '=', as in --strict=1, does not match its row here.
            if (joined && o.takes != Takes::nothing && takes_value_at(o, a, value)) break;
        }
        if (k == table.options.size()) {
            if (!a.empty() && a[0] == '-') {
                error = table.unknown(a);
                return false;
            }
            if (!table.operand) {
                error = table.unknown(a);
                return false;
            }
            if (!table.operand(a, error)) return false;
            continue;
        }
        const Option& o = table.options[k];
        const std::string name(o.name);
        if (o.stands_alone && args.size() != 1) {
            error = say(table.not_alone, table.unknown, a);
            return false;
        }
        const bool has_value = !bare || o.takes == Takes::value;
        if (bare && o.takes == Takes::value) {
            if (!next || i + 1 >= args.size()) {
                error = say(table.missing, table.unknown, a);
                return false;
            }
            // The next argument is taken as it stands, even one starting with '-', and the loop
            // then skips it.
            value = args[++i];
        }
        // Checked after the value is read because twice words its message from the second value.
        if (o.only_once && seen[k]) {
            error = o.twice ? o.twice(value) : name + " is given twice";
            return false;
        }
        seen[k] = true;
        if (has_value) {
            if (o.setter && !o.setter(value, error)) return false;
        } else if (o.on_flag) {
            o.on_flag();
        }
    }
    return true;
}

std::string help_text(const Table& table) {
    std::string out;
    for (const Option& o : table.options) {
        if (o.help_lines.empty()) continue;
        if (o.free_text) {
            out += o.help_lines;
            continue;
        }
        const std::size_t column = o.help_column != 0 ? o.help_column : table.column;
        std::string left = "  ";
        left += o.usage.empty() ? o.name : o.usage;
        // At column 24, "  --port N" (10 characters) gets 14 blanks; a left part of 23 or more
        // gets two.
        left.append(left.size() + 2 <= column ? column - left.size() : 2, ' ');
        out += left;
        std::string_view rest = o.help_lines;
        for (;;) {
            const std::size_t end = rest.find('\n');
            out += rest.substr(0, end);
            out += '\n';
            // A final line break ends the text without adding an indented empty line.
            if (end == std::string_view::npos || end + 1 == rest.size()) break;
            rest.remove_prefix(end + 1);
            out.append(column, ' ');
        }
    }
    return out;
}

}  // namespace options
