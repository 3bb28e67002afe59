/*
 * Checks how a run's parameter file is read, how it is matched with the run's log, and how the
 * report shows it. The parser and the comparison work on text in memory, made from fixtures by
 * small replacements. The page tests start the built programs in a scratch folder, where varn has
 * to run before the report, which reads the files left there. The last test covers the reasons
 * given when the inputs cannot be shown.
 */
#include "permit/run_inputs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.hpp"

namespace {

using permit::InputFile;
using permit::SiteSource;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

// Changes the first match only. A missing piece fails the test but the text still comes back,
// because ASSERT cannot be used in a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The file of the hand-made report case: two periods, 0.8 l/s in the first, none in the second.
InputFile report_case() {
    InputFile in;
    in.year = 2;
    in.mon = 2;
    in.VBY = 1;
    in.lamb_A = 0.5;
    in.alfa = 1;
    in.H = 4.2;
    in.A = 3.4;
    in.kf = 0.00082;
    in.j = 0.0037;
    // Each series has mon entries. The mean flow, (0.0008 + 0) / 2 = 0.0004, is what the log's
    // echo is compared with.
    in.QB = {8e-4, 0};
    in.TEB = {0, 0};
    in.T_BC = {10, 10};
    return in;
}

std::string report_log() { return read_file(VARN_TEST_CASES "/report/log.txt"); }

}  // namespace

TEST(parse_input_text, reads_values_and_series_as_varn_does) {
    std::string text = read_file(VARN_TEST_CASES "/input/base.txt");
    text = replaced(text, "0.00082   kf", "\n\n  0.005 kf");  // empty lines before a value
    text = replaced(text, "8e-4      QB[2]", "idle");         // a word is 0
    text = replaced(text, "10        T_BC[12]", "12.5\r");
    InputFile in;
    std::string problem;
    ASSERT_TRUE(permit::parse_input_text(text, in, problem)) << problem;
    EXPECT_EQ(in.year, 10);
    EXPECT_EQ(in.mon, 12);
    EXPECT_EQ(in.VBY, 1);
    EXPECT_EQ(in.kf, 0.005);
    EXPECT_EQ(in.j, 0.0037);
    EXPECT_EQ(in.H, 4.2);
    EXPECT_EQ(in.alfa, 1.0);
    ASSERT_EQ(in.QB.size(), 12u);
    // The file's labels count from 1 and the vectors from 0: the line QB[2] lands in QB[1],
    // T_BC[12] in T_BC[11].
    EXPECT_EQ(in.QB[0], 8e-4);
    EXPECT_EQ(in.QB[1], 0.0);
    EXPECT_EQ(in.TEB[11], -4.0);
    EXPECT_EQ(in.T_BC[11], 12.5);
}

TEST(parse_input_text, incomplete_files_say_why) {
    const std::string base = read_file(VARN_TEST_CASES "/input/base.txt");
    // The series are read by count, so one line too few moves the end marker into the last series
    // and the file ends early, while one too many puts a series value where 999 should stand. A
    // mon of 2000000000 still fits a 32-bit int and fails only when the lines run out; 99999999999
    // does not fit and is refused as a number.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "the file ends before its monthly series"},
        {replaced(base, "999", "998"), "the end marker 999 is not in its place"},
        {replaced(base, "-4        TEB[3] in K\n", ""), "the file ends before its end marker"},
        {replaced(base, "-4        TEB[3] in K\n", "-4\n-4\n"), "the end marker 999 is not in its place"},
        {replaced(base, "12        mon", "2000000000"), "the file ends before its end marker"},
        {replaced(base, "12        mon", "0"), "mon is below 1"},
        {replaced(base, "10        year", "99999999999"), "an integer out of range"},
    };
    for (const auto& [text, why] : cases) {
        InputFile in;
        std::string problem;
        EXPECT_FALSE(permit::parse_input_text(text, in, problem)) << why;
        EXPECT_EQ(problem, why);
    }
}

TEST(site_source, told_from_the_logs_echo) {
    InputFile own = report_case();
    own.kf = 0.005;
    InputFile close = report_case();
    close.kf = 0.00082000001;  // below the echo's six decimals
    const std::string input_log = replaced(report_log(), "3 kf     0.000820", "3 kf     0.005000");
    struct Row {
        const char* what;
        InputFile in;
        std::string log;
        SiteSource source;
    };
    // The echo is compared with both the fixed values and the file's. With kf = 0.005 in the file,
    // an echo of 0.000820 means the fixed values were used and 0.005000 means the file's.
    // 0.00082000001 is also echoed as 0.000820, so the log cannot tell which of the two was used
    // and the answer is unknown.
    const std::vector<Row> rows = {
        {"file holds the fixed values", report_case(), report_log(), SiteSource::same},
        {"default mode replaced the file's kf", own, report_log(), SiteSource::fixed},
        {"input mode used it", own, input_log, SiteSource::file},
        {"difference below the echo's decimals", close, report_log(), SiteSource::unknown},
    };
    for (const Row& r : rows) {
        SiteSource source = SiteSource::unknown;
        std::string problem;
        ASSERT_TRUE(permit::site_source(r.in, r.log, source, problem)) << r.what << ": " << problem;
        EXPECT_EQ(source, r.source) << r.what;
    }
}

TEST(site_source, refuses_a_file_that_the_run_did_not_read) {
    InputFile more_flow = report_case();
    // Raises the mean flow to (0.0008 + 0.0001) / 2 = 0.00045, which no longer agrees with the
    // 0.000400 in the log.
    more_flow.QB[1] = 1e-4;
    InputFile other_mon = report_case();
    other_mon.mon = 3;
    // In the third row j is echoed as 0.010000, which matches neither source, as file and fixed
    // value are both 0.0037. The replacement for alfa(r) has the same length, so the columns after
    // it stay in place.
    const std::vector<std::tuple<const char*, InputFile, std::string, std::string>> rows = {
        {"series changed", more_flow, report_log(),
         "the mean flow rate QBmean is 0.000450 in the file but 0.000400 in the log"},
        {"calendar changed", other_mon, report_log(), "mon is 3 in the file but 2 in the log"},
        {"site value neither fixed nor the file's", report_case(),
         replaced(report_log(), "3 j      0.003700", "3 j      0.010000"),
         "the site values of the log are neither the fixed values nor the file's (j is 0.003700 in the file but "
         "0.010000 in the log)"},
        {"no echo", report_case(), replaced(report_log(), "4 alfa(r)", "4 alpha  "), "the log has no echo of alfa"},
    };
    for (const auto& [what, in, log, why] : rows) {
        SiteSource source = SiteSource::unknown;
        std::string problem;
        EXPECT_FALSE(permit::site_source(in, log, source, problem)) << what;
        EXPECT_EQ(problem, why) << what;
    }
}

TEST(varn_report_inputs, page_shows_the_inputs_of_a_run_in_input_mode) {
    ScratchDir dir;
    std::string input = read_file(VARN_TEST_CASES "/run/small_cooling_well.txt");
    // kf has to differ from the fixed 0.00082; otherwise the page could not tell the parameter
    // file from the fixed values as the source.
    input = replaced(input, "0.00082     kf", "0.005       kf");
    write_file(dir / "varn_input.txt", input);
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--site-values=input").exit_status, 0);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string html = read_file(dir / "varn_report.html");
    for (const char* part : {
             "<h3>Site values and monthly series</h3>",
             "<span class=\"line\">Partially penetrating well.</span>",
             "<td>varn " VARN_VERSION " <span",
             "<td class=\"value\">the parameter file</td>",
             "<tr><th>kf</th><td class=\"value\">0.005 m/s</td><td>0.005 m/s</td>",
             // The partially penetrating well screens its 3 m filter, whatever the file's H.
             "<tr><th>H</th><td class=\"value\">3 m</td><td>4.2 m</td>",
             "<tr><th>3</th><td>0.0008</td><td>6</td><td>17</td></tr>",
             "<tr><th>Mean</th><td>0.0004</td><td>3.25</td><td>10.5</td></tr>",
             " UTC <span",
         })
        EXPECT_NE(html.find(part), std::string::npos) << part;
    // Where char is signed, a byte above 0x7F is negative and would pass the comparison without
    // the cast.
    for (const char c : html) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "byte above 0x7F in the page";

    // Without the parameter file the page says why the inputs are missing.
    std::filesystem::remove(dir / "varn_input.txt");
    // The run's outputs are still in the folder, so a missing parameter file changes the page but
    // not the exit status.
    ASSERT_EQ(run_in(dir.path(), VARN_REPORT_EXE).exit_status, 0);
    EXPECT_NE(read_file(dir / "varn_report.html").find("There is no varn_input.txt beside the outputs"),
              std::string::npos);
}

TEST(varn_report_inputs, version_and_short_help) {
    ScratchDir dir;
    const auto version = run_in(dir.path(), VARN_REPORT_EXE, "--version");
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, "varn-report " VARN_VERSION "\n");
    const auto help = run_in(dir.path(), VARN_REPORT_EXE, "-h");
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("Usage: varn-report [DIR]"), std::string::npos);
    // Neither option may leave a file in the folder it is called from.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Why the inputs are not shown, for the page in either language; the English note stays the
// one the messages quote.
TEST(read_run_inputs, says_why_the_inputs_are_not_shown_in_the_pages_language) {
    testsupport::ScratchDir dir;
    const permit::RunInputs none = permit::read_run_inputs(dir.path());
    EXPECT_FALSE(none.shown);
    EXPECT_EQ(none.note, permit::not_shown_note(none, texts::Language::en));
    EXPECT_NE(none.note.find("There is no varn_input.txt"), std::string::npos) << none.note;
    EXPECT_NE(permit::not_shown_note(none, texts::Language::de).find("liegt keine varn_input.txt"), std::string::npos);
    testsupport::write_file(dir / "varn_input.txt", "not a parameter file\n");
    const permit::RunInputs bad = permit::read_run_inputs(dir.path());
    EXPECT_FALSE(bad.shown);
    EXPECT_EQ(bad.why, permit::NotShown::unreadable);
    const std::string de = permit::not_shown_note(bad, texts::Language::de);
    // The parser's problem text goes into the German sentence unchanged; only the words around it
    // depend on the language.
    EXPECT_NE(de.find("als Parameterdatei nicht lesbar (" + bad.problem + ")"), std::string::npos) << de;
}
