// varn-study's job lists, design search and bad arguments, run as real processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "study/design.hpp"
#include "study/parameter_file.hpp"
#include "study_run.hpp"

namespace {

using namespace studytest;
using testsupport::read_file;
using testsupport::ScratchDir;

// Two values for each of two names cross to 2 x 2 = 4 cases, the count behind the four job lines
// and the five summary rows (header included) expected below. Changing a list here changes those
// numbers too.
const std::vector<std::string> kVary{"--vary", "lamb_H=1.5,2.5", "--vary", "rate_factor=0.5,1.5"};

// Takes `head` by value and appends to that copy, so the shared kVary stays as it is. Nested calls
// build a whole command line: args({"sweep", kBase}, args(kVary, {"--out", "swept"})) gives the
// command, the base file, the four --vary words and then the output option.
std::vector<std::string> args(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Asks the shell's `command -v`, whose status is 0 when the program is found. The name goes into
// the command line unquoted, so pass plain program names only.
bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null").c_str()) == 0;
}

}  // namespace

// Runs the same sweep by two routes, as an emitted job list worked off by parallel and then
// gathered by collect, and as a direct sweep, and compares the two summaries. The folder name with
// a quote, spaces, `$(...)` and `&` shows that the paths in the job list survive the shell.
TEST(emit, gnu_parallel_runs_the_job_list_and_collect_gives_the_summary_of_a_sweep) {
    if (!have("parallel")) GTEST_SKIP() << "GNU parallel is not installed (apt-get install parallel)";
    ScratchDir dir;
    // A study folder whose name needs quoting in a shell.
    const std::string folder = "emitted it's $(here) & there";
    const auto e = run_study(dir.path(), args({"sweep", kBase}, args(kVary, {"--emit", folder})));
    ASSERT_EQ(e.exit_status, 0) << e.err;
    // A case's log.txt is taken as the sign that it ran; emitting must write the list and leave
    // the cases alone.
    EXPECT_FALSE(fs::exists(dir / folder / "case_0001/log.txt")) << "--emit ran a case";
    EXPECT_EQ(lines_of(read_file(dir / folder / "jobs.txt")).size(), 4u);

    // Before the list runs, collect lists every case as missing.
    const auto before = run_study(dir.path(), {"collect", folder});
    // Status 1 means cases are missing, which sets it apart from the 2 that bad arguments give.
    EXPECT_EQ(before.exit_status, 1);
    EXPECT_EQ(before.out, "missing case_0001\nmissing case_0002\nmissing case_0003\nmissing case_0004\n");

    // The list as the user runs it: parallel < jobs.txt (a shell of its own, so that the list is its input).
    const std::string command = "parallel --will-cite < " + study::shell_quote((dir / folder / "jobs.txt").string());
    // Two layers of quoting: the path is quoted for the shell that reads `parallel ... < path`,
    // then that whole command is quoted again to arrive as the single argument of -c. Dropping
    // either layer would break on this folder name.
    const auto p = testsupport::run_in(dir.path(), "/bin/sh", "-c " + study::shell_quote(command));
    ASSERT_EQ(p.exit_status, 0) << p.err;
    const auto c = run_study(dir.path(), {"collect", folder});
    ASSERT_EQ(c.exit_status, 0) << c.err;
    // With no case missing, collect prints nothing at all.
    EXPECT_EQ(c.out, "");

    // The reference: the same base file and the same lists, run directly without a job list.
    ASSERT_EQ(run_study(dir.path(), args({"sweep", kBase}, args(kVary, {"--out", "swept"}))).exit_status, 0);
    const auto collected = read_csv(dir / folder / "summary.csv");
    EXPECT_EQ(collected.size(), 5u);
    // The column `seconds` holds run times, which differ from run to run, so it is left out before
    // the two tables are compared cell by cell.
    EXPECT_EQ(without(collected, "seconds"), without(read_csv(dir / "swept/summary.csv"), "seconds"));
    EXPECT_TRUE(fs::exists(dir / folder / "study.html"));
}

// Needs no Slurm: the script is started with plain sh and the task id is set through env, as an
// array job would have it in its environment.
TEST(emit, the_slurm_script_runs_the_line_of_its_task_id_only) {
    ScratchDir dir;
    ASSERT_EQ(run_study(dir.path(), args({"sweep", kBase}, args(kVary, {"--emit", "jobs dir"}))).exit_status, 0);
    const std::string script = study::shell_quote((dir / "jobs dir/slurm_array.sh").string());
    // The array range has to match the job list, one id for each of the four lines, counted from
    // 1.
    EXPECT_NE(read_file(dir / "jobs dir/slurm_array.sh").find("#SBATCH --array=1-4\n"), std::string::npos);
    const auto r = testsupport::run_in(dir.path(), "/usr/bin/env", "SLURM_ARRAY_TASK_ID=3 sh " + script);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    for (const char* c : {"case_0001", "case_0002", "case_0004"})
        EXPECT_FALSE(fs::exists(dir / "jobs dir" / c / "log.txt")) << c;
    // The odd spelling is the text the log really ends with, so it must be matched letter by
    // letter. The match also requires that nothing follows it, not even a newline.
    EXPECT_TRUE(read_file(dir / "jobs dir/case_0003/log.txt").ends_with("2 SUCESS - PROGRAMM TERMINATES CORRECT"));
    // Without a task id, or with one past the list, it refuses.
    EXPECT_EQ(testsupport::run_in(dir.path(), "/usr/bin/env", "-u SLURM_ARRAY_TASK_ID sh " + script).exit_status, 2);
    // The list has four lines, so id 5 is the first one past its end.
    EXPECT_EQ(testsupport::run_in(dir.path(), "/usr/bin/env", "SLURM_ARRAY_TASK_ID=5 sh " + script).exit_status, 2);

    const auto c = run_study(dir.path(), {"collect", "jobs dir"});
    EXPECT_EQ(c.exit_status, 1);
    EXPECT_EQ(c.out, "missing case_0001\nmissing case_0002\nmissing case_0004\n");
    // collect still writes a summary when cases are missing: the header and the one row of
    // case_0003.
    EXPECT_EQ(read_csv(dir / "jobs dir/summary.csv").size(), 2u);
}

// Takes the factor that design prints and tests it from outside with a sweep. Checking both the
// factor and 2 % more shows that the answer meets the target and is also not needlessly small.
TEST(design, the_factor_found_meets_the_target_and_two_percent_more_does_not) {
    ScratchDir dir;
    const auto d = run_study(dir.path(), {"design", kBase, "--target-length", "120", "--out", "d"});
    ASSERT_EQ(d.exit_status, 0) << d.out << d.err;
    // Words count from 0, so in "factor = 0.5" number 2 is the value. The text is kept as printed
    // and handed to the sweep, so that the check runs exactly the factor a user would copy.
    const std::string f = word_of_line(d.out, "factor = ", 2);
    ASSERT_FALSE(f.empty()) << d.out;
    EXPECT_NE(d.out.find("checked on"), std::string::npos);
    const double factor = std::strtod(f.c_str(), nullptr);
    char more[32];
    // Six significant digits are enough for a 2 % step: a factor of 0.5 gives "0.51".
    std::snprintf(more, sizeof more, "%.6g", factor * 1.02);

    // Both factors run as a sweep: the found one stays within 120 m, 2 % more does not.
    ASSERT_EQ(
        run_study(dir.path(), {"sweep", kBase, "--vary", "rate_factor=" + f + "," + more, "--out", "s"}).exit_status,
        0);
    const auto rows = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    // Row 0 is the header, and the cases follow in the order of the --vary list: row 1 is the
    // factor found, row 2 the one 2 % above it.
    const std::size_t l = column(rows[0], "Lmax");
    EXPECT_LE(std::strtod(rows[1][l].c_str(), nullptr), 120.0);
    EXPECT_GT(std::strtod(rows[2][l].c_str(), nullptr), 120.0);
    // stdout gives the extent at the factor, design.csv every run.
    EXPECT_NE(d.out.find("Lmax = " + rows[1][l] + " m"), std::string::npos) << d.out;
    const auto runs = read_csv(dir / "d/design.csv");
    // The header and at least three runs.
    EXPECT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0][1], "rate_factor");
}

// The same check from outside as for the default extent, but on the 2 K extent and with two jobs
// at a time; it then works out the printed peak rate again from the base file.
TEST(design, a_2_K_target_with_two_jobs_is_met_in_a_check_run_and_the_answer_is_given_in_litres_per_second) {
    ScratchDir dir;
    const auto d = run_study(
        dir.path(), {"design", kBase, "--threshold", "2", "--target-length", "90", "--jobs", "2", "--out", "d"});
    ASSERT_EQ(d.exit_status, 0) << d.out << d.err;
    const std::string f = word_of_line(d.out, "factor = ", 2);
    ASSERT_FALSE(f.empty()) << d.out;
    const double factor = std::strtod(f.c_str(), nullptr);

    // The check run: a sweep at the factor and 2 % above it, whose 2 K extents come from the fields file.
    char more[32];
    std::snprintf(more, sizeof more, "%.6g", factor * 1.02);
    ASSERT_EQ(
        run_study(dir.path(), {"sweep", kBase, "--vary", "rate_factor=" + f + "," + more, "--out", "s"}).exit_status,
        0);
    const auto rows = read_csv(dir / "s/summary.csv");
    const std::size_t e = column(rows[0], "extent_2K");
    // An empty cell would read as 0 through strtod and pass the 90 m check below, so the cell must
    // be shown to hold something first.
    ASSERT_FALSE(rows[1][e].empty());
    EXPECT_LE(std::strtod(rows[1][e].c_str(), nullptr), 90.0);
    EXPECT_GT(std::strtod(rows[2][e].c_str(), nullptr), 90.0);
    // The peak rate: the factor times the largest monthly QB of the base file, in l/s.
    study::ParameterText base;
    std::string why;
    ASSERT_TRUE(study::parse_parameter_text(read_file(kBase), base, why));
    double peak = 0.0;
    // lines_of gives the indices of the lines that rate_factor scales. strtod reads the number at
    // the start of each line and stops at whatever follows it.
    for (const std::size_t i : study::lines_of(base, "rate_factor"))
        peak = std::max(peak, std::strtod(base.lines[i].c_str(), nullptr));
    // The label is "peak rate = ", one word longer than "factor = ", so the value is word 3 here.
    const double litres = std::strtod(word_of_line(d.out, "peak rate = ", 3).c_str(), nullptr);
    // The factor 1000 turns m³/s into l/s. The tolerance is relative, 0.1 % of the printed value,
    // which leaves room for its rounding: 0.005 l/s at 5 l/s.
    EXPECT_NEAR(litres, factor * peak * 1000.0, 1e-3 * litres) << d.out;
}

// The limits file beside the base file (1 K extent at most 120 m, change of the returned water at
// most 7 K): the design's factor passes every check, the next rung of the ladder fails one, both
// judged again by a sweep that makes the permit checks of its own; --limits with a stricter file
// gives a smaller factor.
TEST(design, meet_limits_returns_a_rate_whose_check_run_passes_every_limit_and_a_step_above_fails_one) {
    ScratchDir dir;
    fs::create_directories(dir / "project");
    // The base file is copied into a folder of its own because the site file is looked for beside
    // it; varn_site.txt in turn names the limits file.
    testsupport::write_file(dir / "project/base.txt", read_file(kBase));
    testsupport::write_file(dir / "project/varn_site.txt", "limits = limits.txt\n");
    testsupport::write_file(dir / "project/limits.txt", "max_extent_m = 120\nmax_change_K = 7\n");
    // No --limits here: the limits must come by way of the site file.
    const auto d = run_study(dir.path(), {"design", "project/base.txt", "--meet-limits", "--out", "d"});
    ASSERT_EQ(d.exit_status, 0) << d.out << d.err;
    const std::string f = word_of_line(d.out, "factor = ", 2);
    ASSERT_FALSE(f.empty()) << d.out;
    const double factor = std::strtod(f.c_str(), nullptr);
    // Finds the rung of the answer by climbing the ladder from its lowest rung to the first whose
    // factor is not below the printed one. This relies on the factors rising with the rung.
    int rung = -study::kTopRung;
    while (rung < study::kTopRung && study::rung_factor(rung) < factor) ++rung;
    // Exact equality is meant: the answer must be a rung of the ladder, and its printed text must
    // read back as the same number. A factor between two rungs stops the test here.
    ASSERT_EQ(study::rung_factor(rung), factor);
    // Written with the program's own factor_text, since the search through design.csv below
    // compares factors as text.
    const std::string above = study::factor_text(study::rung_factor(rung + 1));

    // design.csv holds the run one rung above, failing the checks.
    const auto runs = read_csv(dir / "d/design.csv");
    bool above_run = false;
    // Starts at 1 to pass over the header; column 1 holds the factor of each run.
    for (std::size_t i = 1; i < runs.size(); ++i)
        if (runs[i][1] == above) {
            above_run = true;
            EXPECT_EQ(runs[i][column(runs[0], "checks")], "fail");
        }
    EXPECT_TRUE(above_run) << "the search did not bracket the answer";

    // The check runs: a sweep at both factors makes the permit checks of each case.
    const auto s =
        run_study(dir.path(), {"sweep", "project/base.txt", "--vary", "rate_factor=" + f + "," + above, "--out", "s"});
    // A case that fails its permit checks does not make the sweep fail: the status is 0 although
    // the second case is expected to fail below.
    ASSERT_EQ(s.exit_status, 0) << s.err;
    const auto rows = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][column(rows[0], "checks")], "pass");
    EXPECT_EQ(rows[1][column(rows[0], "failed_limits")], "");
    EXPECT_EQ(rows[2][column(rows[0], "checks")], "fail");
    // Only the extent limit breaks one rung up; the 7 K limit on the change still holds there, so
    // it must not be listed.
    EXPECT_EQ(rows[2][column(rows[0], "failed_limits")], "max_extent_m");

    // design.html: the answer in l/s, kW and MWh per year, the checks of the design case.
    const std::string page = read_file(dir / "d/design.html");
    // The units are matched together with the markup that follows them, which ties them to the
    // figures of the answer and not to a mention in running text.
    for (const std::string& part : {std::string(" l/s</b>"), std::string(" kW<"), std::string(" MWh/a<"),
                                    std::string("max_extent_m"), "One step above, at factor " + above})
        EXPECT_NE(page.find(part), std::string::npos) << part;

    // A stricter limits file by --limits: a smaller factor, whose run passes it.
    testsupport::write_file(dir / "strict.txt", "max_extent_m = 100\n");
    // --limits takes the place of the limits file named by the site file. The extent limit decided
    // the first answer, so lowering it from 120 m to 100 m must lower the factor.
    const auto strict =
        run_study(dir.path(), {"design", "project/base.txt", "--meet-limits", "--limits", "strict.txt", "--out", "d2"});
    ASSERT_EQ(strict.exit_status, 0) << strict.out << strict.err;
    EXPECT_LT(std::strtod(word_of_line(strict.out, "factor = ", 2).c_str(), nullptr), factor);
    // The output folder gets a site file of its own that names the limits really used, not those
    // of the project.
    EXPECT_NE(read_file(dir / "d2/varn_site.txt").find("strict.txt"), std::string::npos);
}

// Both pages in German from the site file's language: the project, the distributions, the seed,
// the number of cases and the interval of the pass share on the study page; the answer, its units
// and the checks on the design page. --lang=en overrides the site file.
TEST(pages, the_study_and_the_design_page_come_out_in_german_with_their_required_fields) {
    ScratchDir dir;
    fs::create_directories(dir / "project");
    testsupport::write_file(dir / "project/base.txt", read_file(kBase));
    // The umlauts go in as characters and are expected on the pages as numeric references: ü is
    // U+00FC, decimal 252, hence `&#252;` in the strings below.
    testsupport::write_file(dir / "project/varn_site.txt",
                            "project = K\u00fchlbrunnen M\u00fchlweg 3\nlanguage = de\nlimits = limits.txt\n");
    testsupport::write_file(dir / "project/limits.txt", "max_extent_m = 130\n");
    // No --method is given, yet the page must name Latin hypercube sampling, so this also holds
    // the default in place. The seed is fixed because the page has to show it.
    const auto s = run_study(dir.path(), {"sample", "project/base.txt", "--dist", "kf=lognormal:0.0008,1.5", "--dist",
                                          "rate_factor=uniform:0.5,1.2", "--n", "5", "--seed", "4711", "--out", "st"});
    ASSERT_EQ(s.exit_status, 0) << s.err;
    const std::string study = read_file(dir / "st/study.html");
    for (const char* part :
         {"<html lang=\"de\">", "<th>Projekt</th><td>K&#252;hlbrunnen M&#252;hlweg 3</td>",
          "<th>F&#228;lle</th><td>5, gezogen als Latin-Hypercube-Stichprobe</td>", "<td>4711 (derselbe Startwert",
          "<td class=\"text\">kf</td><td class=\"text\">m/s</td><td class=\"text\">Lognormalverteilung: Median "
          "0.0008, Streufaktor 1.5</td>",
          "<td class=\"text\">Gleichverteilung von 0.5 bis 1.2</td>", "Genehmigungspr&#252;fungen",
          "Mit 90 % Aussagesicherheit liegt der Anteil", "(Wilson-Intervall &#252;ber 5 F&#228;lle)"})
        EXPECT_NE(study.find(part), std::string::npos) << part;
    // Catches labels left untranslated. The search minds upper and lower case, so the folder name
    // `project` does not count as the English label "Project".
    for (const char* english : {"Project", "Permit checks", "Plan view", "Summary", "cases pass"})
        EXPECT_EQ(study.find(english), std::string::npos) << english;

    const auto d = run_study(dir.path(), {"design", "project/base.txt", "--meet-limits", "--out", "d"});
    ASSERT_EQ(d.exit_status, 0) << d.err;
    const std::string design = read_file(dir / "d/design.html");
    for (const char* part :
         {"<html lang=\"de\">", "K&#252;hlbrunnen M&#252;hlweg 3", "Gr&#246;&#223;te Spitzenf&#246;rderrate",
          " l/s</b>", "Spitzenw&#228;rmeleistung", " MWh/a<", "abgerundet",
          "Genehmigungspr&#252;fungen des Bemessungsfalls", "alle Grenzwerte aus limits.txt"})
        EXPECT_NE(design.find(part), std::string::npos) << part;
    EXPECT_NE(design.find("<h2>Grenzwerte</h2>"), std::string::npos);
    // --lang=en over the site file's de: the design case's permit tables follow the page.
    const auto d_en = run_study(dir.path(), {"design", "project/base.txt", "--meet-limits", "--lang=en", "--out", "e"});
    ASSERT_EQ(d_en.exit_status, 0) << d_en.err;
    const std::string design_en = read_file(dir / "e/design.html");
    EXPECT_NE(design_en.find("<h2>Limits</h2>"), std::string::npos);
    // "Grenzwert" is also the start of "Grenzwerte" and "Grenzwerten", so one search covers these
    // forms.
    EXPECT_EQ(design_en.find("Grenzwert"), std::string::npos);

    // collect writes study.html again in the same folder, in the language asked for and without
    // drawing new cases. The German page was read into `study` before this overwrites it.
    ASSERT_EQ(run_study(dir.path(), {"collect", "st", "--lang=en"}).exit_status, 0);
    const std::string english = read_file(dir / "st/study.html");
    EXPECT_NE(english.find("<html lang=\"en\">"), std::string::npos);
    // The label is translated, but the project's name is the user's own text and stays as given.
    EXPECT_NE(english.find("<th>Project</th><td>K&#252;hlbrunnen M&#252;hlweg 3</td>"), std::string::npos);
    EXPECT_NE(english.find("(Wilson score interval over 5 cases)"), std::string::npos);
}

// Shows that an option has reached varn by its effect: the same case run with and without it must
// give a different Lmax.
TEST(design, conduction_and_site_values_reach_every_run) {
    ScratchDir dir;
    // Runs a sweep of a single case with the extra options and returns its Lmax as text. Each call
    // needs its own output folder name, since they all share one scratch folder.
    const auto lmax = [&](const std::vector<std::string>& extra, const std::string& out) {
        std::vector<std::string> a{"sweep", kBase, "--out", out};
        // A sweep needs at least one --vary. A caller that brings its own gets no kf added, so
        // that kf keeps the base file's value.
        if (std::find(extra.begin(), extra.end(), "--vary") == extra.end()) a.insert(a.end(), {"--vary", "kf=0.002"});
        a.insert(a.end(), extra.begin(), extra.end());
        EXPECT_EQ(run_study(dir.path(), a).exit_status, 0) << out;
        const auto rows = read_csv(dir / out / "summary.csv");
        // A gtest ASSERT cannot be used in a function that returns a value, so a wrong number of
        // rows gives "none" instead of reading past the end.
        return rows.size() == 2 ? rows[1][column(rows[0], "Lmax")] : std::string("none");
    };
    const std::string specified = lmax({}, "a"), consistent = lmax({"--conduction=consistent"}, "b");
    const std::string fixed = lmax({"--site-values=fixed"}, "c");
    EXPECT_NE(specified, consistent);
    // With the fixed site values the file's kf counts for nothing.
    EXPECT_NE(specified, fixed);
    // What varn writes to stderr is kept in the case's folder; its note on the fixed value shows
    // that the option was passed on.
    EXPECT_NE(read_file(dir / "c/case_0001/varn_stderr.txt").find("fixed value"), std::string::npos);
    // design takes them too: its run at factor 1 is the consistent form's case.
    const auto d =
        run_study(dir.path(), {"design", kBase, "--target-length", "200", "--conduction", "consistent", "--out", "d"});
    // Only status 2, a bad argument, is ruled out. Whether the search reaches 200 m does not
    // matter here, as only its first run is used.
    EXPECT_NE(d.exit_status, 2) << d.err;
    const std::string at_one = lmax({"--conduction=consistent", "--vary", "rate_factor=1"}, "e");
    const auto runs = read_csv(dir / "d/design.csv");
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[1][1], "1");
    // Compared as numbers because the two files may write them differently, and exactly because
    // both runs are the same case.
    EXPECT_EQ(std::strtod(runs[1][column(runs[0], "extent")].c_str(), nullptr), std::strtod(at_one.c_str(), nullptr));
}

namespace {

// "1,2,...,n" as a --vary list.
std::string values(int n) {
    std::string list;
    for (int i = 1; i <= n; ++i) {
        // The comma goes before each number but the first, so values(3) is "1,2,3" and no empty
        // value, itself a bad argument, slips in.
        if (i > 1) list += ',';
        list += std::to_string(i);
    }
    return list;
}

// The 16 names are all different and the values are the whole numbers 1 to 16, so neither "given
// twice" nor "not a whole number" can stop the sweep before the count of cases does. A count that
// wrapped to 0 would pass a plain comparison with 100000.
std::vector<std::string> sixteen_by_sixteen() {
    std::vector<std::string> args{"sweep", kBase};
    for (const char* name : {"year", "step", "nc_y", "Gdz", "BCST", "ne", "cvs", "cvw", "lamb_A", "lamb_H", "lamb_W",
                             "alfa", "H", "A", "nst", "kf"}) {
        args.push_back("--vary");
        args.push_back(std::string(name) + "=" + values(16));
    }
    return args;
}

}  // namespace

// Each row is a command line and a piece of the message it must bring. All rows run in one scratch
// folder, so the look at its contents after the loop covers them together.
TEST(bad_input, every_bad_argument_stops_with_a_message_and_status_2_before_any_case_runs) {
    ScratchDir dir;
    // This file exists but is too short to be a parameter file, so it gets past the check for a
    // missing file and reaches the parser. It also serves as a file for --limits.
    testsupport::write_file(dir / "short.txt", "a\nb\nc\nd\n2\n4\n");
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "no command"},
        {{"stir", kBase}, "unknown command"},
        {{"sweep", kBase, "--vary", "porosity=0.1,0.2"}, "unknown name 'porosity'"},
        {{"sweep", kBase, "--vary", "mon=4,12"}, "mon cannot vary"},
        {{"sweep", kBase, "--vary", "kf=0.001,fast"}, "'fast' is not a decimal number"},
        {{"sweep", kBase, "--vary", "kf=0.001,1e999"}, "'1e999' is not a decimal number"},
        {{"sweep", kBase, "--vary", "step=20,0x14"}, "'0x14' is not a decimal number"},
        {{"sweep", kBase, "--vary", "kf=0.001,inf"}, "'inf' is not a decimal number"},
        {{"sweep", kBase, "--vary", "kf=nan"}, "'nan' is not a decimal number"},
        {{"sweep", kBase, "--vary", "kf=.e5"}, "'.e5' is not a decimal number"},
        // 400 × 400 cases, and 16 lists of 16 values, whose product 2^64 wraps to 0 in 64 bits.
        {{"sweep", kBase, "--vary", "kf=" + values(400), "--vary", "j=" + values(400)}, "more than 100000 cases"},
        {sixteen_by_sixteen(), "more than 100000 cases"},
        {{"sweep", kBase, "--vary", "kf="}, "empty list"},
        {{"sweep", kBase, "--vary", "kf=0.001,,0.002"}, "empty value"},
        {{"sweep", kBase, "--vary", "kf"}, "NAME=V1,V2"},
        {{"sweep", kBase, "--vary", "year=2.5"}, "not a whole number"},
        {{"sweep", kBase, "--vary", "rate_factor=-1"}, "negative"},
        {{"sweep", kBase, "--vary", "kf=1", "--vary", "kf=2"}, "given twice"},
        {{"sweep", kBase}, "at least one --vary"},
        {{"sweep", kBase, "--vary", "kf=1", "--jobs", "0"}, "--jobs needs"},
        {{"sweep", kBase, "--vary", "kf=1", "--out", "a", "--emit", "b"}, "once"},
        {{"sweep", "no_such_file.txt", "--vary", "kf=1"}, "does not exist"},
        {{"sweep", "short.txt", "--vary", "kf=1"}, "not a parameter file varn can read"},
        {{"sweep", "--vary", "kf=1"}, "base parameter file is missing"},
        {{"design", kBase}, "--target-length"},
        {{"design", kBase, "--target-length", "-5"}, "above 0"},
        {{"design", kBase, "--target-length", "50", "--scale", "power"}, "rate or temperature"},
        {{"design", kBase, "--target-length", "50", "--measure", "area"}, "lmax, lmax_mean or ly"},
        {{"design", kBase, "--target-length", "50", "--threshold", "0"}, "above 0"},
        {{"design", kBase, "--target-length", "50", "--measure", "ly", "--threshold", "2"}, "no other --threshold"},
        {{"design", kBase, "--target-width", "30", "--threshold", "2"}, "give --target-length"},
        {{"design", kBase, "--target-length", "50", "--conduction", "fast"}, "specified or consistent"},
        {{"design", kBase, "--meet-limits"}, "--meet-limits needs a limits file"},
        {{"design", kBase, "--meet-limits", "--limits", "no_such_limits.txt"}, "does not exist"},
        {{"design", kBase, "--target-length", "50", "--limits", "short.txt"}, "give --meet-limits"},
        {{"design", kBase, "--target-length", "50", "--lang", "fr"}, "de or en"},
        {{"sweep", kBase, "--vary", "kf=1", "--site-values", "mine"}, "input or fixed"},
        {{"sample", kBase, "--dist", "kf=normal:0.001,0.0002"}, "--n N"},
        {{"sample", kBase, "--n", "5"}, "--dist"},
        {{"sample", kBase, "--dist", "kf=normal:0.001,0.0002", "--n", "0"}, "--n needs"},
        {{"sample", kBase, "--dist", "kf=normal:0.001,0.0002", "--n", "5", "--seed", "-1"}, "--seed needs"},
        {{"sample", kBase, "--dist", "kf=normal:0.001,0.0002", "--n", "5", "--method", "sobol"}, "lhs"},
        {{"sample", kBase, "--dist", "kf=normal:0.001,0.0002", "--dist", "kf=uniform:1,2", "--n", "5"}, "given twice"},
        {{"sample", kBase, "--dist", "ne=uniform:2,3", "--n", "5"}, "no probability"},
        {{"sample", kBase, "--vary", "kf=1", "--n", "5"}, "unknown option"},
        {{"design", "no_such_file.txt", "--target-length", "50"}, "does not exist"},
        {{"collect"}, "needs the study folder"},
        {{"collect", "nowhere"}, "is missing or is not a case list"},
    };
    for (const auto& c : cases) {
        const auto r = run_study(dir.path(), c.args);
        std::string line;
        // Joins the arguments into one line, so that a failure names the command that caused it.
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(r.exit_status, 2) << line;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << line << "\n" << r.err;
    }
    // Nothing was created: no study folder, no case.
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "short.txt");
}

// The copy stands alone in a scratch folder, so PATH alone decides whether varn is found: first a
// PATH without it, then one that begins with its folder.
TEST(finding_varn, beside_varn_study_first_then_on_path) {
    ScratchDir dir;
    // A copy of varn-study with no varn beside it.
    fs::copy_file(VARN_STUDY_EXE, dir / "varn-study");
    const std::string sweep = "sweep " + study::shell_quote(kBase) + " --vary kf=0.001 --out out";
    // env replaces PATH for this run only, so a varn on the tester's own PATH cannot be picked up.
    // It does assume that none is installed in /usr/bin or /bin.
    const auto without = testsupport::run_in(dir.path(), "/usr/bin/env", "PATH=/usr/bin:/bin ./varn-study " + sweep);
    EXPECT_EQ(without.exit_status, 2);
    EXPECT_NE(without.err.find("varn is neither beside varn-study nor on PATH"), std::string::npos) << without.err;
    // The search for varn comes before the study folder is made, so a refused run leaves nothing
    // behind and the second run can use the same `out`.
    EXPECT_FALSE(fs::exists(dir / "out"));

    const std::string varn_dir = fs::path(VARN_EXE).parent_path().string();
    // The whole assignment is quoted as one word, because the build folder's path may hold spaces.
    const auto on_path =
        testsupport::run_in(dir.path(), "/usr/bin/env",
                            study::shell_quote("PATH=" + varn_dir + ":/usr/bin:/bin") + " ./varn-study " + sweep);
    EXPECT_EQ(on_path.exit_status, 0) << on_path.err;
    // A finished log shows that the varn found on PATH really ran the case, beyond the exit
    // status.
    EXPECT_TRUE(read_file(dir / "out/case_0001/log.txt").ends_with("2 SUCESS - PROGRAMM TERMINATES CORRECT"));
}
