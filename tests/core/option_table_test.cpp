// The table-driven option parser: the two places a value stands, switches, repeats, options
// that stand alone, operands, and each wrong usage with the table's own wording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/option_table.hpp"

namespace {

// What the table of one small program chose.
struct Chosen {
    bool strict = false;
    bool netcdf = false;
    std::string netcdf_path;
    std::vector<std::string> receptors;
    int jobs = 0;
    std::string dir;
    bool help = false;
};

// The callbacks hold c by reference, so c must outlive the table and each parse that uses it.
options::Table small_table(Chosen& c, options::ValueForm form) {
    options::Table t;
    t.form = form;
    t.unknown = [](const std::string& a) { return "unknown option " + a; };
    t.missing = [](const std::string& n) { return n + " needs a value"; };
    t.not_alone = [](const std::string& n) { return n + " stands alone"; };
    // Takes one bare argument. A second one is refused and the first stays in force: for the
    // arguments a and b, dir remains a.
    t.operand = [&c](const std::string& a, std::string& error) {
        if (!c.dir.empty()) {
            error = "one folder only";
            return false;
        }
        c.dir = a;
        return true;
    };
    using options::Option;
    // An option with a value ends in set, which may refuse it by filling error and returning
    // false; a switch ends in flag, which cannot fail. --netcdf has both: with "=f.nc" set
    // receives the name, and without a value flag runs and the path stays empty.
    t.options = {
        Option("--help").alias("-h").alone().flag([&c] { c.help = true; }),
        Option("--strict").flag([&c] { c.strict = true; }),
        Option("--netcdf")
            .optional_value()
            .set([&c](const std::string& v, std::string& error) {
                // An empty value arises from "--netcdf=", which is a mistake and not the same as
                // leaving the value out.
                if (v.empty()) {
                    error = "--netcdf= needs a file name";
                    return false;
                }
                c.netcdf = true;
                c.netcdf_path = v;
                return true;
            })
            .flag([&c] { c.netcdf = true; }),
        Option("--receptor").value().set([&c](const std::string& v, std::string&) {
            // Not marked once, so repeats add up in the order given.
            c.receptors.push_back(v);
            return true;
        }),
        Option("--jobs").value().once().set([&c](const std::string& v, std::string& error) {
            // The empty text needs its own test: find_first_not_of finds nothing wrong in it, and
            // stoi would throw. Allowing digits only also refuses a sign, a space or trailing
            // letters.
            if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) {
                error = "--jobs needs a whole number, got '" + v + "'";
                return false;
            }
            c.jobs = std::stoi(v);
            return true;
        }),
    };
    return t;
}

}  // namespace

TEST(option_table, arguments_set_what_the_table_says_or_are_refused_with_its_words) {
    using F = options::ValueForm;
    // The columns after error are what Chosen must hold afterwards, also for refused rows. Parsing
    // does not undo what it has set: "--jobs=3" followed by "--jobs=4" is refused and leaves 3,
    // and "--strict" stays set when "--help" is then refused.
    const struct {
        F form;
        std::vector<std::string> args;
        const char* error;  // nullptr: accepted
        bool strict;
        const char* netcdf_path;
        int jobs;
        const char* dir;
        std::size_t receptors;
    } cases[] = {
        {F::joined, {}, nullptr, false, "", 0, "", 0},
        {F::joined, {"--strict", "run", "--jobs=3"}, nullptr, true, "", 3, "run", 0},
        {F::joined, {"--netcdf"}, nullptr, false, "", 0, "", 0},
        {F::joined, {"--netcdf=f.nc"}, nullptr, false, "f.nc", 0, "", 0},
        {F::joined, {"--netcdf="}, "--netcdf= needs a file name", false, "", 0, "", 0},
        {F::joined, {"--receptor=a", "--receptor=b"}, nullptr, false, "", 0, "", 2},
        // A value that stands apart is no value where the table wants it joined.
        {F::joined, {"--jobs", "3"}, "--jobs needs a value", false, "", 0, "", 0},
        {F::joined_or_next, {"--jobs", "3"}, nullptr, false, "", 3, "", 0},
        {F::joined_or_next, {"--jobs=3"}, nullptr, false, "", 3, "", 0},
        {F::joined_or_next, {"--jobs"}, "--jobs needs a value", false, "", 0, "", 0},
        // The next argument is the value even where it looks like an option.
        {F::next, {"--receptor", "--strict"}, nullptr, false, "", 0, "", 1},
        {F::next, {"--jobs=3"}, "unknown option --jobs=3", false, "", 0, "", 0},
        {F::joined, {"--jobs=3", "--jobs=4"}, "--jobs is given twice", false, "", 3, "", 0},
        {F::joined, {"--jobs=x"}, "--jobs needs a whole number, got 'x'", false, "", 0, "", 0},
        {F::joined, {"--strict=yes"}, "unknown option --strict=yes", false, "", 0, "", 0},
        {F::joined, {"--bogus"}, "unknown option --bogus", false, "", 0, "", 0},
        {F::joined, {"-"}, "unknown option -", false, "", 0, "", 0},
        {F::joined, {"a", "b"}, "one folder only", false, "", 0, "a", 0},
        {F::joined, {"--strict", "--help"}, "--help stands alone", true, "", 0, "", 0},
        // A prefix of an option's name is not the option.
        {F::joined, {"--stric"}, "unknown option --stric", false, "", 0, "", 0},
        {F::joined, {"--netcdfx=f"}, "unknown option --netcdfx=f", false, "", 0, "", 0},
    };
    for (const auto& k : cases) {
        // New for each row, since receptors and dir would otherwise carry over and a later operand
        // would be refused as a second folder.
        Chosen c;
        std::string error;
        const bool ok = options::parse(small_table(c, k.form), k.args, error);
        // The row without arguments has no first element to name it by.
        const std::string what = k.args.empty() ? "(none)" : k.args[0];
        if (k.error == nullptr) {
            EXPECT_TRUE(ok) << what << ": " << error;
        } else {
            EXPECT_FALSE(ok) << what;
            // The whole message is compared, so this also shows which of the table's wordings was
            // chosen.
            EXPECT_EQ(error, k.error) << what;
        }
        // Compared outside the branch above, so a refused row is checked for its partial result
        // too.
        EXPECT_EQ(c.strict, k.strict) << what;
        EXPECT_EQ(c.netcdf_path, k.netcdf_path) << what;
        EXPECT_EQ(c.jobs, k.jobs) << what;
        EXPECT_EQ(c.dir, k.dir) << what;
        EXPECT_EQ(c.receptors.size(), k.receptors) << what;
    }
}

TEST(option_table, a_switch_and_an_optional_value_left_out_call_the_flag) {
    Chosen c;
    std::string error;
    ASSERT_TRUE(options::parse(small_table(c, options::ValueForm::joined), {"--netcdf"}, error)) << error;
    // The rows of the test above compare only the path, which is empty both with a bare --netcdf
    // and without the option; the switch itself is seen only here.
    EXPECT_TRUE(c.netcdf);
    Chosen h;
    // The short alias reaches the same flag as --help, and as the only argument it meets the rule
    // that it stands alone.
    ASSERT_TRUE(options::parse(small_table(h, options::ValueForm::joined), {"-h"}, error)) << error;
    EXPECT_TRUE(h.help);
}

TEST(option_table, without_its_own_messages_a_table_says_given_twice_and_unknown) {
    options::Table t;
    t.unknown = [](const std::string& a) { return "unknown argument: " + a; };
    // Neither option has a set callback, so their values are accepted and dropped. --port relies
    // on the built-in wording for a repeat; --seed words it with a function that receives the
    // repeated value.
    t.options = {options::Option("--port").value().once(),
                 options::Option("--seed").value().once(
                     [](const std::string& v) { return "--seed needs one number, got '" + v + "'"; })};
    t.form = options::ValueForm::joined_or_next;
    std::string error;
    // The repeat is noticed although the first value is joined and the second stands apart.
    EXPECT_FALSE(options::parse(t, {"--port=1", "--port", "2"}, error));
    EXPECT_EQ(error, "--port is given twice");
    EXPECT_FALSE(options::parse(t, {"--seed=1", "--seed=2"}, error));
    // The message carries 2, the value of the second --seed, not the 1 that was accepted.
    EXPECT_EQ(error, "--seed needs one number, got '2'");
    // A missing value without a message of its own is worded as an unknown argument.
    EXPECT_FALSE(options::parse(t, {"--port"}, error));
    EXPECT_EQ(error, "unknown argument: --port");
    // A table without an operand function has no place for a bare word, so it is worded as
    // unknown.
    EXPECT_FALSE(options::parse(t, {"folder"}, error));
    EXPECT_EQ(error, "unknown argument: folder");
}

TEST(option_table, help_rows_line_up_at_their_column_and_free_text_stands_as_written) {
    options::Table t;
    // Help texts start after 16 characters, counting the two leading spaces: "  --port N" has 10
    // and gets 6 more. "  --listen-address" has 18, already past the column, so two spaces
    // separate it from its help.
    t.column = 16;
    using options::Option;
    // A line break inside a help text continues at the same column. A column set on one option
    // holds for that row only: --jobs uses 12 and the row after it is back at 16. The option
    // without a name serves just to add a row.
    t.options = {
        options::text("Options:\n"),
        Option("--port").value().help("--port N", "the port\n(default 8750)"),
        Option("--listen-address").value().help("long name"),
        Option("--quiet"),  // no help: not listed
        Option("--jobs").help("--jobs N", "runs at once").column(12),
        Option().help("--x=other", "a second row of one option"),
    };
    EXPECT_EQ(options::help_text(t),
              "Options:\n"
              "  --port N      the port\n"
              "                (default 8750)\n"
              "  --listen-address  long name\n"
              "  --jobs N  runs at once\n"
              "  --x=other     a second row of one option\n");
}
