/*
 * Turns the arguments of varn into a Command: a run with its options, a request for help or the
 * version, or a usage error with its text. One table holds the names, handlers and help text of
 * the options, and both the parser and the help printer build it, so the two stay in step. While
 * the arguments are walked, each handler checks its value and writes straight into the Command
 * that the table was built on. What depends on two options together is checked after the walk, so
 * that their order does not matter. A failure at either stage gives a fresh Command that holds
 * only the error.
 */
#include "run/command_line.hpp"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/constants.hpp"
#include "core/option_table.hpp"

namespace {

// The error text of --threads spells this limit out as 1024, so the two must change together.
constexpr int kMaxThreads = 1024;

// Sets the message and returns false, so that a handler can report and fail in one return
// statement.
bool refuse(std::string& error, const char* why) {
    error = why;
    return false;
}

// Starts from a new Command, so options that were accepted before the failure do not reach the
// caller.
Command usage_error(std::string text) {
    Command c;
    c.kind = CommandKind::usage_error;
    c.error = std::move(text);
    return c;
}

// Most thresholds a fields file holds; varn-report reads at most this many.
constexpr std::size_t kMostThresholds = 1000;

// A comma-separated list of positive thresholds in K, each at most kMaxReturnChange.
bool parse_thresholds(std::string_view list, std::vector<double>& out) {
    // Given values replace whatever the list held instead of extending it. After a failure the
    // list may hold the items read so far, so it counts only when the result is true.
    out.clear();
    std::string item;
    const std::string text(list);
    std::size_t start = 0;
    // The test is <= so that an empty item at the very end is still seen. For "1,2," start becomes
    // 4, equal to the size, the item is empty and the list is refused; with < the trailing comma
    // would pass. An empty list is refused the same way in its first round.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty()) return false;
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would look like a failure of this item.
        errno = 0;
        const double v = std::strtod(item.c_str(), &end);
        // An end at the start means no number was found, and an end before the terminator means
        // text is left over, as in "2K". strtod also reads "inf" and "nan"; the finite test is
        // needed because a NaN is false in every ordering comparison and would pass the limits.
        if (errno != 0 || end == item.c_str() || *end != '\0' || !std::isfinite(v) || v <= 0.0) return false;
        // The deviation from the undisturbed ground cannot exceed the largest change of the
        // returned water: conduction and mixing only average the temperatures they are given.
        if (v > varn::kMaxReturnChange || out.size() >= kMostThresholds) return false;
        out.push_back(v);
        // In "1,2.5" the first comma is at 1, so the next item starts at 2; the search from there
        // finds no comma, and "2.5" is the last item.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out.empty();
}

// A measured groundwater temperature in °C: one finite number in the range of liquid groundwater.
bool parse_groundwater_temperature(std::string_view text, double& out) {
    const std::string item(text);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(item.c_str(), &end);
    // Empty text needs its own test: strtod then stops at the terminator, just as after a complete
    // number. Other text without a number, such as "abc", leaves *end on its first character and
    // fails there.
    if (item.empty() || errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    // Both limits are themselves accepted, and out is written only after every test has passed.
    if (v < varn::kGroundwaterTemperatureLow || v > varn::kGroundwaterTemperatureHigh) return false;
    out = v;
    return true;
}

// A whole number of threads from 1 to kMaxThreads.
bool parse_threads(std::string_view text, int& threads) {
    const std::string s(text);
    // strtol would skip leading spaces and accept a sign, so the first character must be a digit:
    // "+4" and " 4" are refused.
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(s.c_str(), &end, 10);
    // The range is tested on the long, before the cast, so the value always fits an int. A number
    // too large for long sets errno, and "8x" stops at the x.
    if (errno != 0 || *end != '\0' || n < 1 || n > kMaxThreads) return false;
    threads = static_cast<int>(n);
    return true;
}

// Largest spacing of the plan field (m): a coarser one could not place the well's neighbourhood.
constexpr double kMostPlanSpacing = 1000.0;

// A spacing of the plan field in metres: one finite number above 0 and at most kMostPlanSpacing.
bool parse_plan_spacing(std::string_view text, double& out) {
    const std::string item(text);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(item.c_str(), &end);
    // Zero is refused and 1000 itself is accepted.
    if (item.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || !(v > 0.0) || v > kMostPlanSpacing)
        return false;
    out = v;
    return true;
}

// The options' table; `plan_spacing_given` and `have_dir` keep what the checks after the walk need.
options::Table varn_table(Command& cmd, bool& plan_spacing_given, bool& have_dir) {
    using options::Option;
    // The handlers below keep references to this object, to cmd and to the two flags, so the table
    // may be used only while all of them live.
    RunOptions& o = cmd.options;
    options::Table t;
    t.form = options::ValueForm::joined;
    t.column = 24;
    t.unknown = [](const std::string& a) { return "unknown option " + a; };
    // The short form is reported under its long name: -h beside another argument gives "--help
    // stands alone".
    t.not_alone = [](const std::string& a) { return (a == "-h" ? std::string("--help") : a) + " stands alone"; };
    t.operand = [&o, &have_dir](const std::string& a, std::string& error) {
        // This test comes first, so a second folder gets this message even when its name is empty.
        if (have_dir) return refuse(error, "only one run folder may be given");
        if (a.empty()) return refuse(error, "the run folder name is empty");
        o.dir = a;
        have_dir = true;
        return true;
    };
    // A word option (--site-values=input) takes one of its words; any other is no option of varn.
    const auto word = [](const char* name, std::string& error, const std::string& v) {
        // The text matches that of an unknown option: "--site-values=foo" gives "unknown option
        // --site-values=foo". The handlers take this lambda by copy, since the local is gone when
        // the table runs them.
        error = std::string("unknown option ") + name + "=" + v;
        return false;
    };
    // An entry made by Option() without a name adds only help lines, here for the second word of
    // an option whose handler stands in the entry before it.
    t.options = {
        options::text("varn " VARN_VERSION " - temperature anomaly of an open-loop groundwater heat-pump well\n"
                      "\n"
                      "Usage: varn [options] [DIR]  run on DIR/varn_input.txt (default: the working directory)\n"
                      "       varn -h | --help      show this text\n"
                      "       varn --version        show the version\n"
                      "\n"
                      "Options:\n"),
        Option("--help").alias("-h").alone().flag([&cmd] { cmd.kind = CommandKind::help; }),
        Option("--version").alone().flag([&cmd] { cmd.kind = CommandKind::version; }),
        Option("--site-values")
            .value()
            .set([&o, word](const std::string& v, std::string& error) {
                if (v == "input")
                    o.site_values = SiteValues::input;
                else if (v == "fixed")
                    o.site_values = SiteValues::fixed;
                else
                    return word("--site-values", error, v);
                return true;
            })
            .help("--site-values=fixed",
                  "kf, j, H, A, alfa and lamb_A take the program's fixed values,\n"
                  "whatever the file holds (the default; a note on standard error\n"
                  "names each file value that is replaced)"),
        Option().help("--site-values=input", "the six site values come from the parameter file, after checks"),
        Option("--strict")
            .flag([&o] { o.strict = true; })
            .help("a value line that is misread (a word, a decimal comma, a letter\n"
                  "in a number) is an input error instead of a warning"),
        Option("--netcdf")
            .optional_value()
            .set([&o](const std::string& v, std::string& error) {
                // An empty netcdf_path makes fields_file_path choose the default name beside the
                // result file. An empty name after the equals sign is therefore refused here
                // instead of quietly meaning that default; the plain flag leaves the path as it
                // is.
                if (v.empty()) return refuse(error, "--netcdf= needs a file name");
                o.netcdf = true;
                o.netcdf_path = v;
                return true;
            })
            .flag([&o] { o.netcdf = true; })
            .help("--netcdf[=FILE]", "also write the fields file (NetCDF-4, CF-1.8), default varn_fields.nc"),
        Option("--thresholds")
            .value()
            .set([&o](const std::string& v, std::string& error) {
                if (parse_thresholds(v, o.thresholds)) return true;
                char text[256];
                // Both limits are printed from the constants that parse_thresholds tests, so the
                // message follows a change of either. refuse copies the buffer into the error
                // string before it goes out of scope.
                std::snprintf(text, sizeof text,
                              "--thresholds needs a comma-separated list of at most %zu positive numbers, each at "
                              "most %g K (no deviation can exceed the largest change of the returned water)",
                              kMostThresholds, varn::kMaxReturnChange);
                return refuse(error, text);
            })
            .help("--thresholds=LIST", "extents in the fields file at these deviations, K (default 1,2,3,6)"),
        Option("--conduction")
            .value()
            .set([&o, word](const std::string& v, std::string& error) {
                if (v == "specified")
                    o.conduction = Conduction::specified;
                else if (v == "consistent")
                    o.conduction = Conduction::consistent;
                else
                    return word("--conduction", error, v);
                return true;
            })
            .help("--conduction=specified",
                  "conduction between cells divided by the summed size of the pair\n"
                  "(the default, the model's established form)"),
        Option().help("--conduction=consistent",
                      "a finite-volume heat balance: conductivities in series between\n"
                      "cell centres, each cell by its own heat capacity and size, the\n"
                      "zones at their input depths (for a physics review)"),
        Option("--plan-spacing")
            .value()
            .set([&o, &plan_spacing_given](const std::string& v, std::string& error) {
                // The 1000 in the message is written by hand and must follow kMostPlanSpacing.
                if (!parse_plan_spacing(v, o.plan_spacing))
                    return refuse(error, "--plan-spacing needs a spacing in metres above 0 and at most 1000");
                // Only noted here, because --conduction=consistent may still follow;
                // parse_command_line tests the pair after the walk.
                plan_spacing_given = true;
                return true;
            })
            .help("--plan-spacing=M",
                  "with --conduction=consistent: the spacing in metres of the plan\n"
                  "field at filter depth (default: automatic, about 20000 cells)"),
        Option("--groundwater-temperature")
            .value()
            .set([&o](const std::string& v, std::string& error) {
                // The limits in the message are written out, while the test uses constants from
                // varn, so a change there needs one here too.
                if (!parse_groundwater_temperature(v, o.groundwater_temperature))
                    return refuse(
                        error, "--groundwater-temperature needs a temperature in degrees Celsius between -10 and 100");
                // Zero is an ordinary temperature, so a separate flag records that a value was
                // given.
                o.groundwater_temperature_given = true;
                return true;
            })
            .help("--groundwater-temperature=T",
                  "the measured groundwater temperature, degC: every surface\n"
                  "temperature T_BC is shifted by one offset so that the undisturbed\n"
                  "filter layers have T as their annual mean (changes stay the same)"),
        Option("--threads")
            .value()
            .set([&o](const std::string& v, std::string& error) {
                // refuse runs only when the parse fails, and its false then becomes the result.
                return parse_threads(v, o.threads) ||
                       refuse(error, "--threads needs a whole number of threads from 1 to 1024");
            })
            .help("--threads=N",
                  "share the conduction among N threads (default: one per processor\n"
                  "available); the results are the same bytes for any N"),
        options::text("A relative --netcdf=FILE name is taken in the run folder DIR.\n"
                      "\n"
                      "In the run folder:\n"
                      "Reads   varn_input.txt   the parameter file\n"
                      "Writes  varn_output.txt  the result file (grid, monthly sections, means, extents, plan view)\n"
                      "        log.txt          the coded log (0 error, 1 warning, 2 status, 3 input, 4 output)\n"
                      "\n"
                      "Result code (printed as \"Result Heat = N\" and returned as exit status):\n"
                      "  0  complete run\n"
                      "  1  a file cannot be opened or written, the parameter file is wrong, or another\n"
                      "     run holds the folder (see log.txt and the line on standard error)\n"
                      "  2  the column grid is too short (nc_y < 2, see log.txt)\n"
                      "  3  the run is complete but the fields file could not be written (see standard error)\n"
                      "A fatal numerical error ends the run with exit status 1 and no result line.\n"
                      "Wrong usage, or a run folder that cannot be entered, ends with exit status 2, no result\n"
                      "line and no file touched.\n"
                      "\n"
                      "Documentation: README.md of the distribution.\n"),
    };
    return t;
}

}  // namespace

// A const at namespace scope is local to its source file by default; the extern declaration in the
// included header makes this one visible to others.
const char* const kVarnUsageLine = "usage: varn [options] [DIR] | varn --help | varn --version\n";

// The table cannot be built without targets for its handlers. No arguments are parsed here, so
// these locals serve only to build it.
std::string varn_help() {
    Command unused;
    bool plan_spacing_given = false, have_dir = false;
    return options::help_text(varn_table(unused, plan_spacing_given, have_dir));
}

Command parse_command_line(int argc, const char* const* argv) {
    Command cmd;
    bool plan_spacing_given = false, have_dir = false;
    std::string error;
    // Skips the program name, so argc must be at least 1; with exactly 1 the list is empty.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!options::parse(varn_table(cmd, plan_spacing_given, have_dir), args, error)) return usage_error(error);
    // Help and version leave before the check below, which concerns only a run.
    if (cmd.kind != CommandKind::run) return cmd;
    // The plan field belongs to the consistent form; the established form keeps its plan view.
    if (plan_spacing_given && cmd.options.conduction != Conduction::consistent)
        return usage_error("--plan-spacing needs --conduction=consistent (only that form computes the plan field)");
    return cmd;
}
