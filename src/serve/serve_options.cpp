/*
 * Turns the arguments of varn-serve into a ServeOptions and builds its usage text. Both come from
 * the one table in serve_table, so a new option brings its help along with its setter. The setters
 * write straight into the caller's ServeOptions, which must outlive the table and may be partly
 * changed when parsing fails. The data folder is settled last: an explicit --data wins, then the
 * environment.
 */
#include "serve/serve_options.hpp"

#include <cerrno>
#include <cstdlib>

#include "core/option_table.hpp"

namespace serve {

namespace {

// Digits alone pass, so a sign, a blank or "0x10" is refused. The cap of nine characters keeps the
// number at or below 999999999, which fits an int, so neither strtol nor the cast can overflow. On
// failure value keeps what it had.
bool whole_number(const std::string& text, long low, long high, int& value) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

bool needs_token(const ServeOptions& options) { return options.listen != kLoopback && options.listen != "localhost"; }

std::string default_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative value counts as unset, so the folder never depends on the directory the
    // program was started from.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/varn-serve";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/varn-serve";
    return {};
}

namespace {

// The options' table: --name=value or --name value; help and version set a flag each.
options::Table serve_table(ServeOptions& o) {
    using options::Option;
    options::Table t;
    t.form = options::ValueForm::joined_or_next;
    t.column = 17;
    t.unknown = [](const std::string& a) { return "unknown argument: " + a; };
    // Returns false so that a setter can report and fail in one expression. The setters hold it by
    // copy because they are called after this function has returned.
    const auto refused = [](std::string& error, const char* why) {
        error = why;
        return false;
    };
    t.options = {
        options::text("usage: varn-serve [--port N] [--data DIR] [--jobs N] [--listen ADDR]\n"
                      "Serves the web page for runs of varn on http://127.0.0.1:8750/.\n"),
        Option("--help").alias("-h").flag([&o] { o.help = true; }),
        Option("--version").flag([&o] { o.version = true; }),
        Option("--port")
            .value()
            .set([&o, refused](const std::string& v, std::string& error) {
                // The message is written only when the number is refused, since || stops at a
                // success.
                return whole_number(v, 0, 65535, o.port) ||
                       refused(error, "--port needs a port number from 0 to 65535 (0: any free port)");
            })
            .help("--port N", "the port (default 8750; 0: any free port, printed at start)"),
        Option("--data")
            .value()
            .set([&o, refused](const std::string& v, std::string& error) {
                if (v.empty()) return refused(error, "--data needs a folder");
                o.data_dir = v;
                return true;
            })
            .help("--data DIR",
                  "the folder of the runs (default $XDG_DATA_HOME/varn-serve or\n~/.local/share/varn-serve)"),
        Option("--jobs")
            .value()
            .set([&o, refused](const std::string& v, std::string& error) {
                return whole_number(v, 1, 64, o.jobs) ||
                       refused(error, "--jobs needs a whole number of runs at once from 1 to 64");
            })
            .help("--jobs N", "runs at once (default 1); more wait in a queue"),
        Option("--listen")
            .value()
            .set([&o, refused](const std::string& v, std::string& error) {
                if (v.empty()) return refused(error, "--listen needs an address");
                o.listen = v;
                return true;
            })
            .help("--listen ADDR",
                  "serve another address; every request then needs the access token\n"
                  "printed at start (header X-Varn-Token or ?token=)"),
        options::text("varn and varn-report are started from beside varn-serve. Ctrl-C stops the runs and ends.\n"),
    };
    return t;
}

}  // namespace

std::string serve_usage() {
    // Gives the setters something to refer to; building the help text needs no values from it.
    ServeOptions unused;
    return options::help_text(serve_table(unused));
}

bool parse_serve_options(const std::vector<std::string>& args, ServeOptions& o, std::string& error) {
    // Cleared first so that an empty folder after parsing means that --data was not given.
    o.data_dir.clear();
    if (!options::parse(serve_table(o), args, error)) return false;
    if (o.data_dir.empty()) o.data_dir = default_data_dir();
    // Help and version need no folder, so they still work where neither variable gives one.
    if (o.data_dir.empty() && !o.help && !o.version) {
        error = "no data folder: give --data DIR (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    return true;
}

}  // namespace serve
