// varn-report run as a real process on a run directory.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "support/child_process.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

// Every fixture path starts here. The macro has to expand to a string literal, since
// small_with_grid_end joins it to another literal at compile time.
const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";

// 1.7e308 as %f writes it: 309 digits.
const std::string kHuge = "17" + std::string(307, '0') + ".00";

// getline drops the line ends, so a final newline leaves no empty last element: "a\nb\n" and
// "a\nb" both give {a, b}. Blank lines in the middle are kept, which keeps element i equal to line
// i + 1 of the file.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Puts newlines between the lines only, none after the last, so a text that went through
// split_lines and back has lost its final newline. An empty vector gives an empty text, which is
// how the "empty file" case below gets its file.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

// Lists one level of the directory, hidden files, subdirectories and links included. Comparing the
// whole set therefore catches a stray temporary file as well as a missing output.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A run directory holding the hand-made result file (changed by `edit`, lines numbered from 1)
// and log.
void lay_out_run(const ScratchDir& dir, const std::function<void(std::vector<std::string>&)>& edit = {}) {
    std::vector<std::string> lines = split_lines(read_file(kCases + "varn_output.txt"));
    // An empty std::function throws when called, so the default argument has to be skipped here.
    // The result file is rewritten either way, without its final newline.
    if (edit) edit(lines);
    write_file(dir / "varn_output.txt", join_lines(lines));
    write_file(dir / "log.txt", read_file(kCases + "log.txt"));
}

}  // namespace

TEST(varn_report, writes_the_page_and_one_svg_per_figure_into_the_named_directory) {
    // The program is started in one directory and given the other as its argument, so files that
    // went to the working directory instead would be missing from the listing of dir below.
    ScratchDir dir, elsewhere;
    lay_out_run(dir);
    const auto r = run_in(elsewhere.path(), VARN_REPORT_EXE, testsupport::shell_quoted(dir.path()));
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The comparison is of whole sets: the two inputs must still be there, each of the two months
    // has its section, and nothing else may have been added.
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"log.txt", "varn_output.txt", "varn_report.html", "varn_key_figures.csv",
                                     "varn_report_section_01.svg", "varn_report_section_02.svg",
                                     "varn_report_monthly_means.svg", "varn_report_plan_view.svg"}));
    std::string html = read_file(dir / "varn_report.html");
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    // The degree sign and the multiplication sign are character references: the page is plain ASCII.
    for (const char c : html) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "byte above 0x7F in the page";
    // Self-contained: no script, and nothing to load but the SVG namespace name.
    const std::string ns = "xmlns=\"http://www.w3.org/2000/svg\"";
    // The namespace name contains "http", which is on the banned list below, so it is cut out
    // first. Each pass searches again from the start until none is left, which is why html is not
    // const.
    for (std::size_t at; (at = html.find(ns)) != std::string::npos;) html.erase(at, ns.size());
    for (const char* banned : {"<script", "http", "src=", "url(", "@import", "<link"})
        EXPECT_EQ(html.find(banned), std::string::npos) << banned;
}

TEST(varn_report, works_on_the_current_directory_by_default) {
    ScratchDir dir;
    lay_out_run(dir);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "varn_report.html"));
}

// Status 2 stands for a command line that is refused, while the tests of unusable run files expect
// 1. "a b" reaches the program as two arguments, one directory too many. The usage text goes to
// standard output when asked for and to standard error when it accompanies a refusal.
TEST(varn_report, help_prints_usage_and_unknown_options_are_refused) {
    ScratchDir dir;
    const auto help = run_in(dir.path(), VARN_REPORT_EXE, "--help");
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("Usage: varn-report [DIR]"), std::string::npos);
    for (const char* args : {"--frobnicate", "-x", "a b"}) {
        const auto r = run_in(dir.path(), VARN_REPORT_EXE, args);
        EXPECT_EQ(r.exit_status, 2) << args;
        EXPECT_NE(r.err.find("Usage: varn-report"), std::string::npos) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

// One way of spoiling the result file and the message it must cause. The edit runs inside
// lay_out_run, before the file is written; where and what are both looked up as parts of standard
// error, so a failure shows which of the two is wrong.
struct BrokenFile {
    const char* name;
    std::function<void(std::vector<std::string>&)> edit;  // lines numbered from 1 at index 0
    const char* where;                                    // expected start of the message
    const char* what;                                     // and a part of its text
};

TEST(varn_report, refuses_a_malformed_result_file_naming_the_line_and_writes_nothing) {
    const BrokenFile cases[] = {
        {"value missing in a section row", [](auto& l) { l[12].resize(l[12].size() - 8); },
         "varn_output.txt, line 13: ", "holds 4 values, expected 5"},
        {"truncated in the second month", [](auto& l) { l.resize(18); },
         "varn_output.txt, line 18: ", "the file ends here; expected the temperature section of month 2 (row 3 of 4)"},
        {"non-number in a row", [](auto& l) { l[13].replace(l[13].find("12.60"), 5, "12.6O"); },
         "varn_output.txt, line 14: ", "\"12.6O\", is not a number"},
        {"no END FILE line", [](auto& l) { l.pop_back(); }, "varn_output.txt, line 32: ", "the END FILE line"},
        {"monthly-mean heading missing", [](auto& l) { l.erase(l.begin() + 20); },
         "varn_output.txt, line 21: ", "or the heading of the monthly means"},
        {"month out of order", [](auto& l) { l[15].back() = '3'; }, "varn_output.txt, line 16: ", "MON = 3"},
        {"grid count disagrees with the grid's ends", [](auto& l) { l[6][1] = '6'; },
         "varn_output.txt, line 7: ", "end at 20.000000 m, not at the last grid point 15.000000 m"},
        {"changed label", [](auto& l) { l[3][l[3].find("z Richtung")] = 'y'; },
         "varn_output.txt, line 4: ", "the z spacing line"},
        {"text after the end", [](auto& l) { l.push_back("extra"); },
         "varn_output.txt, line 34: ", "after the END FILE line"},
        {"empty file", [](auto& l) { l.clear(); }, "varn_output.txt, line 1: ", "the file is empty"},
        // Numbers that parse but that no run writes: their spans once overflowed into NaN.
        {"+-1.7e308 in a section", [](auto& l) { l[12] = kHuge + " -" + kHuge + " 1.0 1.0 1.0"; },
         "varn_output.txt, line 13: ", "value 1 of the temperature section of month 1 (row 2 of 4) is 1.7e+308"},
        {"+-1.7e308 in a monthly mean", [](auto& l) { l[21] = "1.0 " + kHuge + " -" + kHuge + " 1.0 1.0"; },
         "varn_output.txt, line 22: ", "value 2 of the monthly means (row 1 of 2) is 1.7e+308, outside"},
        {"temperature just beyond 1e6", [](auto& l) { l[12].replace(l[12].find("8.90"), 4, "-1000000.01"); },
         "varn_output.txt, line 13: ", "is -1e+06, outside"},
        {"huge Gdx", [](auto& l) { l[2].replace(1, 8, "2000000.0"); },
         "varn_output.txt, line 3: ", "the x spacing line (Gdx) is 2e+06, outside"},
        {"grid of a billion points", [](auto& l) { l[6].replace(1, 1, "1000000000"); },
         "varn_output.txt, line 7: ", "number of grid points in x is 1e+09, outside"},
        {"no grid point, yet an end downstream of the first", [](auto& l) { l[6][1] = '0'; },
         "varn_output.txt, line 7: ", "no point along x, yet its end 15.000000 m lies downstream"},
    };
    // Each case gets a new directory, so no output or edit of one case can reach the next, and the
    // EXPECT checks let the remaining cases run after a failure.
    for (const BrokenFile& c : cases) {
        ScratchDir dir;
        lay_out_run(dir, c.edit);
        const auto r = run_in(dir.path(), VARN_REPORT_EXE);
        EXPECT_EQ(r.exit_status, 1) << c.name;
        EXPECT_NE(r.err.find(c.where), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.what), std::string::npos) << c.name << ": " << r.err;
        // A refusal must come before the first output file is created: the directory holds the two
        // inputs and nothing more, not even a temporary file.
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"log.txt", "varn_output.txt"})) << c.name;
    }
}

TEST(varn_report, refuses_files_of_two_different_runs) {
    ScratchDir dir;
    // Overwrites the eight characters of the z spacing after the leading blank. The result file
    // stays well formed by itself, so the refusal can only come from comparing it with the log,
    // and the message names the log's line.
    lay_out_run(dir, [](auto& l) { l[3].replace(1, 8, "0.900000"); });
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("log.txt, line 21: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not from the same run"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
}

TEST(varn_report, reports_a_missing_log_and_writes_nothing) {
    ScratchDir dir;
    lay_out_run(dir);
    fs::remove(dir / "log.txt");
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("log.txt: cannot open the file"), std::string::npos) << r.err;
    // With the log gone the result file is the only input left, and it must also be the only file
    // afterwards.
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"varn_output.txt"});
}

// Runs the same inputs without and with the option. The outline of the envelope is drawn both
// times; the monthly classes must be there exactly when the option is given.
TEST(varn_report, draws_each_months_plan_outline_only_with_monthly_outlines) {
    for (const bool monthly : {false, true}) {
        ScratchDir dir;
        lay_out_run(dir);
        const auto r = run_in(dir.path(), VARN_REPORT_EXE, monthly ? "--monthly-outlines" : "");
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const std::string plan = read_file(dir / "varn_report_plan_view.svg");
        EXPECT_NE(plan.find("class=\"envelope-warm\""), std::string::npos);
        // The opening quote is part of the search text, so class="envelope-warm" does not count as
        // a match for class="warm".
        EXPECT_EQ(plan.find("class=\"warm\"") != std::string::npos, monthly);
        EXPECT_EQ(plan.find("class=\"cold\"") != std::string::npos, monthly);
    }
}

namespace {

// An earlier report in the folder: every file of it with a text of its own.
std::map<std::string, std::string> earlier_report(const ScratchDir& dir) {
    // Covers the four figures but not the page, because the caller puts a directory in the page's
    // place. Each text contains the file's own name, so two files that were swapped would be
    // noticed too.
    std::map<std::string, std::string> files;
    for (const char* name : {"varn_report_section_01.svg", "varn_report_section_02.svg",
                             "varn_report_monthly_means.svg", "varn_report_plan_view.svg"}) {
        files[name] = std::string("earlier ") + name;
        write_file(dir / name, files[name]);
    }
    return files;
}

}  // namespace

TEST(varn_report, a_page_that_cannot_be_replaced_leaves_every_earlier_file_as_it_was) {
    ScratchDir dir;
    lay_out_run(dir);
    const auto earlier = earlier_report(dir);
    // A directory under the page's name cannot be replaced by a file. The figures could be, so
    // this shows that the report does not exchange some of its files when it cannot exchange all
    // of them.
    fs::create_directory(dir / "varn_report.html");
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("varn_report.html exists and is not a plain file"), std::string::npos) << r.err;
    for (const auto& [name, text] : earlier) EXPECT_EQ(read_file(dir / name), text) << name;
    // The key figures file is not in the expected set: it did not exist before, so a refused
    // report must not leave one behind. The page's name stays in the set as the directory made
    // above.
    std::set<std::string> expected{"log.txt", "varn_output.txt", "varn_report.html"};
    for (const auto& [name, text] : earlier) expected.insert(name);
    EXPECT_EQ(names_in(dir.path()), expected) << "a temporary file stayed behind";
}

TEST(varn_report, a_report_stopped_by_sigterm_at_any_moment_leaves_one_whole_report_and_no_hidden_file) {
    // The complete new report, and how long writing it takes.
    ScratchDir reference;
    lay_out_run(reference);
    // The measured time only sets the spacing of the signals. The run also supplies the reference
    // texts for the new figures, so it has to succeed before anything else is tried.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_in(reference.path(), VARN_REPORT_EXE).exit_status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::map<std::string, std::string> report;
    for (const std::string& name : names_in(reference.path()))
        if (name.starts_with("varn_report") || name == "varn_key_figures.csv")
            report[name] = read_file(reference / name);
    // Guards the comparisons below: they loop over this map, and with few or no names in it they
    // would pass without checking much.
    ASSERT_GE(report.size(), 5u);

    // SIGTERM at moments spread over the whole run, in steps of a sixteenth of its time, from its
    // start until it is past its end (four reports in a row written whole; a loaded machine only
    // takes more tries).
    int whole_new = 0, in_a_row = 0;
    // Two limits end the loop: four new reports in a row, or 96 tries. With 32000 us measured, the
    // steps are 2000 us, try 16 falls at the measured end and try 95 at 190000 us, nearly six
    // times the measured time.
    for (int i = 0; i < 96 && in_a_row < 4; ++i) {
        const auto delay = took.count() * i / 16;
        SCOPED_TRACE("SIGTERM after " + std::to_string(delay) + " us");
        // The child's captured output has a directory of its own, so it cannot appear as a
        // leftover in the listing of dir.
        ScratchDir dir, capture;
        lay_out_run(dir);
        std::map<std::string, std::string> earlier;
        // The assignment inside the call both stores the earlier text for the comparison and
        // passes it on to be written. Every file of the report exists before the child starts, so
        // a mixture of old and new can be told apart file by file.
        for (const auto& [name, text] : report) write_file(dir / name, earlier[name] = "earlier " + name);
        const pid_t pid = testsupport::start_child(dir.path(), capture.path(), {VARN_REPORT_EXE});
        ASSERT_GT(pid, 0);
        ::usleep(static_cast<useconds_t>(delay));
        ::kill(pid, SIGTERM);
        // The child must be reaped before any file is read, or it might still be writing. Until
        // then its pid cannot be given to another process, so the signal above reaches this child
        // or nothing, even when it has already ended. The status itself is not checked, since both
        // an end by the signal and a normal exit are allowed.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Every file of the report is the earlier one, or every file is the new one (the page
        // names its own folder, so only the figures can be compared with the reference).
        const bool is_new = read_file(dir / "varn_report.html") != earlier["varn_report.html"];
        whole_new += is_new;
        // An earlier page sets the count back to 0, so a single early success between interrupted
        // tries does not end the loop.
        in_a_row = is_new ? in_a_row + 1 : 0;
        for (const auto& [name, text] : report) {
            const std::string now = read_file(dir / name);
            // The page decides which report the directory must hold. Beside an earlier page each
            // file has to be the earlier one; beside a new page the figures have to equal the
            // reference byte for byte.
            if (!is_new) {
                EXPECT_TRUE(now == earlier[name]) << name << " is new beside an earlier page";
            } else if (name.ends_with(".svg")) {
                EXPECT_TRUE(now == text) << name << " is not the new figure";
            }
        }
        for (const std::string& name : names_in(dir.path()))
            EXPECT_TRUE(name == "log.txt" || name == "varn_output.txt" || report.contains(name))
                << name << " left behind";
    }
    // Without this check the test could pass on interrupted tries alone and never look at a
    // finished replacement.
    EXPECT_GE(whole_new, 1) << "no try came after the report was done";
}

TEST(varn_report, does_not_follow_a_link_planted_at_a_guessable_temporary_name) {
    ScratchDir dir, elsewhere;
    lay_out_run(dir);
    write_file(elsewhere / "precious.txt", "keep me");
    // The links lead to a file in another directory, so a program that opened one of these names
    // for writing would change precious.txt. The run has to succeed in spite of the occupied
    // names, not merely refuse them.
    for (const char* name : {"varn_report.html.tmp", "varn_report_plan_view.svg.tmp", ".varn_report.html.tmp"})
        fs::create_symlink(elsewhere / "precious.txt", dir / name);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(elsewhere / "precious.txt"), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir / "varn_report.html.tmp"));
    // The planted hidden link is expected to remain; any other name starting with .varn_report
    // would be a temporary file of this run that was not removed.
    for (const auto& name : names_in(dir.path()))
        EXPECT_FALSE(name.starts_with(".varn_report") && name != ".varn_report.html.tmp") << name << " left behind";
}

TEST(varn_report, refuses_the_files_of_a_run_that_did_not_finish_naming_its_last_entry) {
    ScratchDir dir;
    lay_out_run(dir);
    std::string log = read_file(kCases + "log.txt");
    log.resize(log.find("\n2 SUCESS"));  // killed before its closing entry
    write_file(dir / "log.txt", log);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("log.txt, line 66: the log does not end with the closing entry"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"4 Hauptachsen der Ausbreitungsellipse"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the run did not finish"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
}

TEST(varn_report, draws_the_change_view_from_a_fields_file_of_the_same_run_and_refuses_a_stale_one) {
    if (std::system("command -v ncgen >/dev/null 2>&1") != 0) GTEST_SKIP() << "ncgen is not installed";
    const std::string cdl = read_file(kCases + "fields/varn_fields.cdl");
    struct Case {
        const char* name;
        std::string cdl;
        int status;
        const char* expected;  // in the page, or on standard error
    };
    std::string stale = cdl;
    // The length 17 is that of "ellipse_lx = 10 ;". Only this one value differs from the log, so
    // the file remains a readable fields file and is refused solely for belonging to another run.
    stale.replace(stale.find("ellipse_lx = 10 ;"), 17, "ellipse_lx = 11 ;");
    const Case cases[] = {
        {"same run", cdl, 0, "<table class=\"extents\">"},
        {"earlier run", stale, 1, "varn_fields.nc is not from the run of log.txt"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        lay_out_run(dir);
        write_file(dir / "f.cdl", c.cdl);
        // ncgen builds the binary NetCDF file from its text form, so the fixture can be kept and
        // edited as text. Its status is asserted first, because without a fields file the report
        // would be testing something else.
        ASSERT_EQ(run_in(dir.path(), "ncgen", "-o varn_fields.nc f.cdl").exit_status, 0) << c.name;
        const auto r = run_in(dir.path(), VARN_REPORT_EXE);
        EXPECT_EQ(r.exit_status, c.status) << c.name << ": " << r.err;
        // A successful run is judged by its page and a refused one by standard error, so the same
        // search serves both cases.
        const std::string where = c.status == 0 ? read_file(dir / "varn_report.html") : r.err;
        EXPECT_NE(where.find(c.expected), std::string::npos) << c.name;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(dir / "varn_report.html")) << c.name;
        }
    }
}

TEST(varn_report, a_map_file_that_is_a_file_of_the_run_is_refused_and_the_run_keeps_its_files) {
    // Starts with a blank because it is appended directly to the --geojson option below.
    const std::string place = " --well=500000,5400000 --crs=EPSG:25832 --flow-azimuth=90";
    const struct {
        const char* name;
        const char* map_name;  // in the map folder m/
        const char* run_file;  // the file of the run it stands for
        bool hard;             // a hard link, else a symbolic one
    } cases[] = {
        {"outlines linked to the result", "varn_map_outlines.geojson", "varn_output.txt", false},
        {"points linked to the log", "varn_map_points.geojson", "log.txt", false},
        {"outlines a hard link of the log", "varn_map_outlines.geojson", "log.txt", true},
        {"points linked to an earlier page", "varn_map_points.geojson", "varn_report.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directory(dir / "r");
        fs::create_directory(dir / "m");
        lay_out_run(dir);
        // lay_out_run writes into the top directory, so the files are moved into r afterwards. Run
        // and map then have separate folders, and only the link connects them.
        for (const char* f : {"varn_output.txt", "log.txt"}) fs::rename(dir / f, dir / "r" / f);
        write_file(dir / "r/varn_report.html", "earlier page");
        // A symbolic link can be recognised by following it, but a hard link is simply a second
        // name of the same file, so comparing paths would not find it. The symbolic link's target
        // is relative to m, the folder the link is in, hence the leading "..".
        if (c.hard)
            fs::create_hard_link(dir / "r" / c.run_file, dir / "m" / c.map_name);
        else
            fs::create_symlink(fs::path("../r") / c.run_file, dir / "m" / c.map_name);
        const std::string result = read_file(dir / "r/varn_output.txt"), log = read_file(dir / "r/log.txt");

        const auto r = run_in(dir.path(), VARN_REPORT_EXE, "r --geojson=m" + place);
        EXPECT_EQ(r.exit_status, 2);
        // The message must name the file of the run that would be lost, not the name in the map
        // folder. Status 2 puts this among the refused command lines.
        EXPECT_NE(r.err.find("would write the map over r/" + std::string(c.run_file)), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir / "r/varn_output.txt"), result);
        EXPECT_EQ(read_file(dir / "r/log.txt"), log);
        EXPECT_EQ(read_file(dir / "r/varn_report.html"), "earlier page");
        // The refusal covers the whole report, not just the map: the earlier page keeps its text
        // and no figure or key figures file appears beside it.
        EXPECT_EQ(names_in(dir / "r"), (std::set<std::string>{"log.txt", "varn_output.txt", "varn_report.html"}));
    }
}

TEST(varn_report, an_input_that_is_no_regular_file_is_refused_without_waiting_or_reading_it) {
    // The cases cover the two required inputs and the two optional ones. Opening a FIFO to read
    // normally blocks until something opens it to write, and /dev/zero never reaches an end, so
    // the kind of file has to be found out before its content is read.
    const struct {
        const char* file;
        bool fifo;  // a FIFO, else a link to /dev/zero
        const char* says;
    } cases[] = {
        {"log.txt", true, "log.txt: a FIFO, not a regular file"},
        {"varn_output.txt", true, "varn_output.txt: a FIFO, not a regular file"},
        {"varn_fields.nc", true, "varn_fields.nc: not a regular file"},
        {"varn_site.txt", true, "varn_site.txt: a FIFO, not a regular file"},
        {"log.txt", false, "log.txt: a device, not a regular file"},
        {"varn_fields.nc", false, "varn_fields.nc: not a regular file"},
        {"varn_site.txt", false, "varn_site.txt: a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.fifo ? " FIFO" : " /dev/zero"));
        ScratchDir dir;
        lay_out_run(dir);
        // The fields and site files are not part of the laid out run; remove then just returns
        // false, and the same line serves every case.
        fs::remove(dir / c.file);
        if (c.fifo)
            ASSERT_EQ(::mkfifo((dir / c.file).c_str(), 0644), 0);
        else
            fs::create_symlink("/dev/zero", dir / c.file);
        // A report that waited for a writer, or read /dev/zero to its end, would be stopped by
        // timeout with status 124.
        const auto r = run_in(dir.path(), "timeout", "60 " + testsupport::shell_quoted(VARN_REPORT_EXE));
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
    }
}

TEST(varn_report, a_fields_file_that_claims_huge_dimensions_is_refused_before_any_value_is_read) {
    if (std::system("command -v ncgen >/dev/null 2>&1") != 0) GTEST_SKIP() << "ncgen is not installed";
    // The fixture's variables over 50 months of a million layers, none of them written: a
    // NetCDF-4 file of a few kilobytes whose changes alone would take 400 MB.
    std::string cdl = read_file(kCases + "fields/varn_fields.cdl");
    // The claimed size is 50 * 1000000 * 1 = 50 million values for one variable, or 400 MB at 8
    // bytes each. With x at 1, the size comes from the months and layers alone.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"x = 5 ;", "x = 1 ;"},
                                   {"z = 4 ;", "z = 1000000 ;"},
                                   {"month = 2 ;", "month = 50 ;"}})
        cdl.replace(cdl.find(from), from.size(), to);
    // Drops the data section and closes the CDL text again, so that the dimensions and variables
    // are declared but no values are given.
    cdl = cdl.substr(0, cdl.find("data:")) + "}\n";
    ScratchDir dir;
    lay_out_run(dir);
    write_file(dir / "f.cdl", cdl);
    ASSERT_EQ(run_in(dir.path(), "ncgen", "-k nc4 -o varn_fields.nc f.cdl").exit_status, 0);
    // Confirms the premise: the file on disk is small and only its declared dimensions are large,
    // so its size would give no warning.
    ASSERT_LT(fs::file_size(dir / "varn_fields.nc"), 100'000u);

    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("varn_fields.nc: its dimensions (month 50, z 1000000, x 1) are larger than any run writes"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
}

namespace {

// The small four-period case with its output grid set by Gdx 5 m and maxx_out: its first grid
// point is -5 m, so maxx_out -5 gives one point and -6 none.
std::string small_with_grid_end(const char* maxx_out) {
    // Builds a complete input for the simulation itself, since the fixed result file of the other
    // tests cannot show such a grid. join_lines leaves off the last newline, so it is added back
    // at the end.
    std::vector<std::string> lines = split_lines(read_file(VARN_TEST_CASES "/robust/small.txt"));
    for (const auto& [number, value] : {std::pair<std::size_t, std::string>{38, "5"}, {39, "0"}, {40, maxx_out}}) {
        std::string& l = lines.at(number - 1);
        // Replaces the first word of the line and keeps everything from the first blank on: with
        // -6, "20 text" becomes "-6  text". A line without a blank would make substr throw, so a
        // changed fixture fails here and not later with odd numbers.
        l = value + " " + l.substr(l.find(' '));
    }
    return join_lines(lines) + "\n";
}

}  // namespace

TEST(varn_report, a_run_whose_output_grid_has_one_point_or_none_gets_a_page_that_says_so) {
    const struct {
        const char* name;
        const char* maxx_out;
        const char* varn_options;
        std::vector<std::string> page;  // parts of the page
    } cases[] = {
        {"empty grid",
         "-6",
         "",
         {"The output grid is empty: maxx_out = -6.0 m lies upstream of the first grid point x_first = -5.0 m"}},
        {"empty grid with the fields file",
         "-6",
         "--netcdf",
         {"The output grid is empty", "<td>no section along x</td>", "Heat budget"}},
        {"one point", "-5", "", {"The output grid has a single point, x = -5.0 m", "Temperature at x = -5.0 m"}},
        {"one point with the fields file",
         "-5",
         "--netcdf",
         {"The output grid has a single point", "<td>no section along x</td>", "Heat budget"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "varn_input.txt", small_with_grid_end(c.maxx_out));
        // The simulation writes the result file, log and, with --netcdf, the fields file that the
        // report then reads, so both programs have to accept the short grid.
        ASSERT_EQ(run_in(dir.path(), VARN_EXE, c.varn_options).exit_status, 0);
        const auto r = run_in(dir.path(), VARN_REPORT_EXE);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const std::string page = read_file(dir / "varn_report.html");
        for (const std::string& part : c.page) EXPECT_NE(page.find(part), std::string::npos) << part;
        // No figure along x: no section, no monthly means, no plan view.
        for (const char* id : {"id=\"month-1\"", "id=\"means\"", "id=\"plan\""})
            EXPECT_EQ(page.find(id), std::string::npos) << id;
        // The same absence on disk: a figure that the page leaves out must not be written as a
        // file either.
        for (const std::string& name : names_in(dir.path()))
            EXPECT_TRUE(name.find("section") == std::string::npos && name.find("means") == std::string::npos &&
                        name.find("plan") == std::string::npos)
                << name;

        // The one point's temperatures are the result file's: the first rows of period 1 with
        // their depths.
        if (std::string(c.maxx_out) == "-5") {
            const std::vector<std::string> result = split_lines(read_file(dir / "varn_output.txt"));
            std::stringstream depths(result.at(9));  // the row of depths; line 11 is period 1's heading
            // Depth k of the header row belongs to row k of the period, whose only temperature is
            // its first word. Both are read as text and not as numbers, so the page has to show
            // the digits exactly as the result file prints them.
            for (std::size_t k = 0; k < 3; ++k) {
                std::string depth, value;
                depths >> depth;
                std::stringstream(result.at(11 + k)) >> value;
                const std::string row = "<tr><td>" + depth + "</td><td>" + value + "</td>";
                EXPECT_NE(page.find(row), std::string::npos) << row;
            }
        }

        // The map needs a path along the flow: refused with the reason, and the page stays.
        const auto map =
            run_in(dir.path(), VARN_REPORT_EXE, "--geojson --well=500000,5400000 --crs=EPSG:25832 --flow-azimuth=90");
        EXPECT_EQ(map.exit_status, 1);
        EXPECT_NE(map.err.find("the map and the permit checks need at least 2"), std::string::npos) << map.err;
        EXPECT_FALSE(fs::exists(dir / "varn_map_outlines.geojson"));
        // Compares with the page read before the second command, so a refused map must neither
        // remove the page nor change a byte of it.
        EXPECT_EQ(read_file(dir / "varn_report.html"), page);
    }
}

// Dimensions below the bounds of any run but not those of the result file beside it: the work a
// small file can ask for is bounded by the result file's printed values, and the file is refused
// before a value is read.
TEST(varn_report, a_fields_file_whose_dimensions_differ_from_the_result_file_is_refused_before_any_value_is_read) {
    if (std::system("command -v ncgen >/dev/null 2>&1") != 0) GTEST_SKIP() << "ncgen is not installed";
    // Each case changes one dimension and leaves the other two as they are in the result file, so
    // a comparison that forgot months, layers or grid points would fail in its own case.
    const struct {
        const char* from;
        const char* to;
        const char* shape;
    } cases[] = {
        {"x = 5 ;", "x = 200000 ;", "(month 2, z 4, x 200000)"},
        {"z = 4 ;", "z = 5000 ;", "(month 2, z 5000, x 5)"},
        {"month = 2 ;", "month = 12 ;", "(month 12, z 4, x 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string cdl = read_file(kCases + "fields/varn_fields.cdl");
        cdl.replace(cdl.find(c.from), std::string(c.from).size(), c.to);
        // As no values are supplied, a refusal cannot come from the data; it has to rest on the
        // declared shape.
        cdl = cdl.substr(0, cdl.find("data:")) + "}\n";
        ScratchDir dir;
        lay_out_run(dir);
        write_file(dir / "f.cdl", cdl);
        ASSERT_EQ(run_in(dir.path(), "ncgen", "-k nc4 -o varn_fields.nc f.cdl").exit_status, 0);
        const auto r = run_in(dir.path(), VARN_REPORT_EXE);
        EXPECT_EQ(r.exit_status, 1);
        // The wording tells the two size checks apart: this one gives both shapes, while the check
        // for sizes beyond any run speaks of "larger than any run writes".
        EXPECT_NE(r.err.find(std::string("varn_fields.nc: its dimensions ") + c.shape +
                             " differ from the result file's (month 2, z 4, x 5)"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
    }
}
