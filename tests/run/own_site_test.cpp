// Modelling one's own site, as a user runs the program: the site values of the file with
// --site-values=input, the notes and warnings on standard error, and --strict.
#include <gtest/gtest.h>

#include <string>

#include "input/input_fixture.hpp"
#include "support/files.hpp"
#include "support/varn_run.hpp"

namespace {

using inputtest::with_line;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

std::string small() { return read_file(VARN_TEST_CASES "/run/small_cooling_well.txt"); }

struct SiteRun {
    testsupport::ProcessResult process;
    std::string log;
    std::string result;
};

SiteRun run_varn_with(const std::string& input, const std::string& args) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", input);
    SiteRun r{run_in(dir.path(), VARN_EXE, args), "", ""};
    r.log = testsupport::without_timing(read_file(dir / "log.txt"));
    r.result = read_file(dir / "varn_output.txt");
    return r;
}

// The small case with an aquifer of its own on line 21, a decimal comma on line 27 and a word
// where 0 asks for the automatic choice on line 38.
std::string slips() {
    std::string text = with_line(small(), 21, "0.005       kf from the pumping test");
    text = with_line(text, 27, "0,0006      QB");
    return with_line(text, 38, "auto        Gdx");
}

}  // namespace

TEST(own_site, notes_and_warnings_name_their_lines_and_the_run_goes_on) {
    const SiteRun r = run_varn_with(slips(), "");
    EXPECT_EQ(r.process.exit_status, 0);
    EXPECT_EQ(testsupport::without_grid_notes(r.process.err),
              "varn: warning: varn_input.txt, line 27: \"0,0006\" has a decimal comma (write a decimal point); it is "
              "read as 0\n"
              "varn: warning: varn_input.txt, line 38: \"auto\" is not a number (where 0 asks for an automatic "
              "choice, write 0); it is read as 0\n"
              "varn: note: varn_input.txt, line 21: kf = 0.005 in the file; the fixed value 0.00082 is used "
              "(--site-values=input uses the file's value)\n");
    // The log and the result file are those of the file as read: kf replaced, the rate 0.
    const SiteRun as_read = run_varn_with(with_line(small(), 27, "0   QB"), "");
    EXPECT_EQ(r.log, as_read.log);
    EXPECT_EQ(r.result, as_read.result);
}

TEST(own_site, strict_input_ends_at_the_first_slip_with_its_log_entry) {
    const SiteRun r = run_varn_with(slips(), "--strict");
    EXPECT_EQ(r.process.exit_status, 1);
    EXPECT_EQ(r.process.out, "\n Result Heat = 1");
    // No warning: the slip is the run's error, told once, by the line that ends every failed run.
    EXPECT_EQ(r.process.err,
              "varn: the parameter file was refused - log.txt: \"ERROR Eingabefehler in varn_input.txt - "
              "Zeile 27: \"0,0006\" enth\xC3\xA4lt ein Dezimalkomma\"\n");
    EXPECT_TRUE(r.log.ends_with(
        "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 27: \"0,0006\" enth\xE4lt ein Dezimalkomma\n"))
        << r.log;
    EXPECT_EQ(r.result, "");
    // A clean file runs under --strict as without it.
    const SiteRun clean = run_varn_with(small(), "--strict");
    EXPECT_EQ(clean.process.exit_status, 0);
    EXPECT_EQ(clean.result, run_varn_with(small(), "").result);
}

TEST(own_site, input_mode_runs_the_model_on_the_files_aquifer) {
    const std::string own = with_line(small(), 21, "0.005   kf");
    const SiteRun fixed = run_varn_with(small(), "");
    const SiteRun input = run_varn_with(own, "--site-values=input");
    ASSERT_EQ(input.process.exit_status, 0) << input.log;
    EXPECT_EQ(testsupport::without_grid_notes(input.process.err), "");
    EXPECT_NE(input.log.find("\n3 kf     0.005000"), std::string::npos);
    EXPECT_NE(input.result, fixed.result);
    // The default mode replaces the file's kf: the run is the one with the fixed value.
    EXPECT_EQ(run_varn_with(own, "").result, fixed.result);
    // A value that fails its check ends the run with the entry and result 1.
    const SiteRun bad = run_varn_with(with_line(small(), 21, "0   kf"), "--site-values=input");
    EXPECT_EQ(bad.process.exit_status, 1);
    EXPECT_TRUE(bad.log.ends_with("\n0 ERROR Eingabefehler in varn_input.txt - Zeile 21: kf = 0 muss positiv sein\n"));
}
