// The program as a user runs it: a real process in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/log_banner.hpp"
#include "support/varn_run.hpp"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

// A run that finds no input still leaves a result file, an empty one, beside a log that has the
// banner and the error. The log is compared whole, so one entry more or less fails the test.
TEST(program_entry, missing_input_file_logs_the_banner_and_the_error_and_returns_1) {
    ScratchDir dir;
    const auto r = run_in(dir.path(), VARN_EXE);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "\n Result Heat = 1");
    EXPECT_EQ(read_file(dir / "log.txt"), std::string(testsupport::kLogBanner) + "\n0    CANNOT OPEN INPUT FILE  \n");
    // Asserted and not just expected, since file_size throws for a missing file.
    ASSERT_TRUE(fs::exists(dir / "varn_output.txt"));
    EXPECT_EQ(fs::file_size(dir / "varn_output.txt"), 0u);
}

TEST(program_entry, log_that_cannot_be_opened_is_reported_on_standard_output) {
    ScratchDir dir;
    // A directory under the log's name makes opening it for writing fail for every user, which
    // taking away permissions would not do for root.
    fs::create_directory(dir / "log.txt");
    const auto r = run_in(dir.path(), VARN_EXE);
    EXPECT_EQ(r.exit_status, 1);
    // With no log to take the message, it goes to standard output ahead of the usual result line;
    // standard error adds the system's reason.
    EXPECT_EQ(r.out, "\n    CANNOT OPEN LOG FILE  \n\n Result Heat = 1");
    EXPECT_EQ(r.err, "varn: cannot open log.txt for writing: Is a directory\n");
    // The log comes first: when it fails, the run ends before a result file exists.
    EXPECT_FALSE(fs::exists(dir / "varn_output.txt"));
}

TEST(program_entry, result_file_that_cannot_be_opened_is_logged) {
    ScratchDir dir;
    fs::create_directory(dir / "varn_output.txt");
    // An input is present, so a missing one cannot be what ends the run.
    write_file(dir / "varn_input.txt", "not read\n");
    const auto r = run_in(dir.path(), VARN_EXE);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "\n Result Heat = 1");
    // The entry stands alone, without the banner that comes before the missing-input error: the
    // result file fails before the banner is written.
    EXPECT_EQ(read_file(dir / "log.txt"), "\n0    CANNOT OPEN OUTPUT FILE  \n");
    EXPECT_EQ(r.err,
              "varn: cannot create the result file varn_output.txt: Is a directory - log.txt: \"CANNOT OPEN OUTPUT "
              "FILE\"\n");
    // The failed run leaves what stood in the way as it was, neither removed nor replaced.
    EXPECT_TRUE(fs::is_directory(dir / "varn_output.txt"));
}

// Refused arguments give status 2, a usage message and no result line. Status 2 alone does not
// prove this kind of end, since the year 0 input further down exits with 2 as well, after a run
// that printed its code.
TEST(program_entry, arguments_print_help_version_or_usage_and_touch_no_file) {
    struct Case {
        const char* args;
        int exit_status;
        const char* out_begins;            // nullptr: nothing on standard output
        std::vector<const char*> out_has;  // parts of standard output
        const char* err_has;               // nullptr: standard error not checked
    };
    // The option rows hold refused values only: empty, followed by other characters, negative or
    // out of range. They do not pin down which bounds are still accepted.
    const Case cases[] = {
        {"--help", 0, "", {"varn_input.txt", "README"}, nullptr},
        {"--version", 0, "varn ", {}, nullptr},
        {"-x", 2, nullptr, {}, "usage: varn"},
        {"varn_input.txt", 2, nullptr, {}, "usage: varn"},
        {"--help extra", 2, nullptr, {}, "usage: varn"},
        // A measured groundwater temperature is one number in the range of liquid groundwater.
        {"--groundwater-temperature=", 2, nullptr, {}, "--groundwater-temperature needs"},
        {"--groundwater-temperature=12,5", 2, nullptr, {}, "--groundwater-temperature needs"},
        {"--groundwater-temperature=nan", 2, nullptr, {}, "--groundwater-temperature needs"},
        {"--groundwater-temperature=-10.5", 2, nullptr, {}, "--groundwater-temperature needs"},
        {"--groundwater-temperature=100.1", 2, nullptr, {}, "--groundwater-temperature needs"},
        {"--threads=0", 2, nullptr, {}, "--threads needs a whole number"},
        {"--threads=", 2, nullptr, {}, "--threads needs a whole number"},
        {"--threads=2x", 2, nullptr, {}, "--threads needs a whole number"},
        {"--threads=-1", 2, nullptr, {}, "--threads needs a whole number"},
        {"--threads=1025", 2, nullptr, {}, "--threads needs a whole number"},
        // No deviation can exceed the largest change of the returned water, 100 K.
        {"--netcdf --thresholds=1,100.5", 2, nullptr, {}, "each at most 100 K"},
        {"--netcdf --thresholds=1e300", 2, nullptr, {}, "each at most 100 K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A new folder for each case, so that the check for emptiness at the end speaks of this
        // case alone.
        ScratchDir dir;
        const auto r = run_in(dir.path(), VARN_EXE, c.args);
        EXPECT_EQ(r.exit_status, c.exit_status);
        // A null pointer cannot be passed to starts_with, and it asks for more: standard output
        // has to be empty, not merely begin in some way.
        if (c.out_begins == nullptr) {
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_TRUE(r.out.starts_with(c.out_begins)) << r.out;
        }
        for (const char* part : c.out_has) EXPECT_NE(r.out.find(part), std::string::npos) << part;
        if (c.err_has != nullptr) {
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        }
        // Not even a log or a lock file may appear, so the arguments have to be dealt with before
        // the run opens anything.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(program_entry, input_errors_print_their_code_and_exit_with_it) {
    const std::string good = read_file(std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt");
    std::string year0 = good;
    // Overwrites the one digit that starts the year line, 2 becoming 0, so every other character
    // and line keeps its place. The case file has to hold this very text, blanks included.
    year0[good.find("2           year")] = '0';
    struct Case {
        const char* what;
        std::string input;
        int code;
        const char* log_ending;
    };
    // The first input is cut at the last 999, so an earlier 999 among the values would stay. The
    // two cases end with different codes, 1 and 2, which shows that the code is passed on and not
    // fixed.
    const Case cases[] = {
        {"missing end marker", good.substr(0, good.rfind("999")), 1,
         "\n0 ERROR Eingabefehler in varn_input.txt - File ende 999 nicht erreicht\n"},
        {"year 0", year0, 2, "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        write_file(dir / "varn_input.txt", c.input);
        const auto r = run_in(dir.path(), VARN_EXE);
        EXPECT_EQ(r.exit_status, c.code) << c.what;
        // The code is told twice, in the result line and as the exit status, and both have to
        // agree.
        EXPECT_EQ(r.out, "\n Result Heat = " + std::to_string(c.code)) << c.what;
        // Only the ending is compared, because the entries before it depend on how far the run
        // came.
        EXPECT_TRUE(read_file(dir / "log.txt").ends_with(c.log_ending)) << c.what;
        EXPECT_EQ(fs::file_size(dir / "varn_output.txt"), 0u) << c.what;
    }
}

TEST(program_entry, consistent_conduction_is_told_on_standard_error_and_changes_the_results) {
    const std::string input = read_file(std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt");
    // Both runs write files of the same names, so each needs a folder of its own.
    ScratchDir plain, consistent;
    write_file(plain / "varn_input.txt", input);
    write_file(consistent / "varn_input.txt", input);
    const auto a = run_in(plain.path(), VARN_EXE);
    const auto b = run_in(consistent.path(), VARN_EXE, "--conduction=consistent");
    EXPECT_EQ(a.exit_status, 0);
    EXPECT_EQ(b.exit_status, 0);
    // The plain run says nothing but grid notes, which ties the message of the second run to its
    // option.
    EXPECT_EQ(testsupport::without_grid_notes(a.err), "");
    EXPECT_NE(b.err.find("conduction form consistent"), std::string::npos);
    EXPECT_EQ(b.out, a.out);
    // The log keeps its established entries; the section's temperatures differ.
    EXPECT_EQ(read_file(consistent / "log.txt").find("consistent"), std::string::npos);
    // Shows that the option reaches the calculation and is not merely announced.
    EXPECT_NE(read_file(consistent / "varn_output.txt"), read_file(plain / "varn_output.txt"));
}

// The integrator's warnings can fill the log by the thousand: standard error names their number
// once, and a run without them says nothing of the kind.
TEST(program_entry, the_integrators_warnings_in_the_log_are_counted_once_on_standard_error) {
    std::string input = read_file(VARN_TEST_CASES "/robust/small.txt");
    // Both places are looked up in the unchanged text and checked before the loop, as replace
    // throws for a position that was not found.
    const std::size_t accur = input.find("0.01      ACCUR");
    const std::size_t at = input.find("0.001     DT_MIN");
    ASSERT_NE(accur, std::string::npos);
    ASSERT_NE(at, std::string::npos);
    // The unchanged input is the control: it must log no such warning and print none.
    for (const bool coarse : {false, true}) {
        SCOPED_TRACE(coarse);
        ScratchDir dir;
        std::string text = input;
        // A tight accuracy with a smallest step of half a reference step: the integrator cannot
        // go below it where it must.
        if (coarse) {
            // Each replacement is as long as what it replaces, 5 characters here and 4 below, so
            // neither edit shifts the position of the other.
            text.replace(at, 5, "0.5  ");
            text.replace(accur, 4, "1e-5");
        }
        write_file(dir / "varn_input.txt", text);
        const auto r = run_in(dir.path(), VARN_EXE);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        // The number expected on standard error is counted from this run's own log, so the test
        // does not depend on how many steps the integrator takes.
        const long logged = testsupport::count_of(read_file(dir / "log.txt"), "\n1 PROBLEMS WITH ODE SOLVER");
        EXPECT_EQ(logged > 0, coarse);
        const std::string line = "varn: warning: the integrator needed a step below DT_MIN " + std::to_string(logged) +
                                 " times; log.txt holds a warning \"PROBLEMS WITH ODE SOLVER\" for each";
        EXPECT_EQ(r.err.find(line) != std::string::npos, coarse) << r.err;
        // Looks for the wording without its number. In the control run the full line would be
        // built with 0 and could be absent even if a warning with another number had been printed.
        EXPECT_EQ(r.err.find("needed a step below DT_MIN") != std::string::npos, coarse) << r.err;
    }
}
