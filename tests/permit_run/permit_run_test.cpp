// varn-permit as a user runs it: a project folder with its parameter file, site file and limits
// file, one command, the exit status, the files on standard output and the verdict on standard
// error. The small case (tests/cases/run) runs in well under a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/varn_run.hpp"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// The small cooling well, a partially penetrating well whose H line holds its filter length, so
// that the model uses the parameter file's values as written.
std::string small_case() {
    std::string text = read_file(std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt");
    const std::size_t at = text.find("4.2         H");
    text.replace(at, 3, "3.0");
    return text;
}

const std::string kSite =
    "well = 512345.0, 5401234.5\n"
    "crs = EPSG:25832\n"
    "flow_azimuth = 120\n"
    "groundwater_temperature = 11\n"
    "receptor = neighbour's well, 512377.0, 5401169.9\n";

// A project folder "project" inside `dir` with the parameter file, the site file and, when
// given, the limits file named by the site file.
fs::path project(const ScratchDir& dir, const std::string& input, const std::string& site,
                 const std::string& limits = "") {
    const fs::path p = dir / "project";
    fs::create_directory(p);
    write_file(p / "varn_input.txt", input);
    write_file(p / "varn_site.txt", limits.empty() ? site : site + "limits = varn_limits.txt\n");
    if (!limits.empty()) write_file(p / "varn_limits.txt", limits);
    return p;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(varn_permit, the_limits_decide_the_exit_status_and_the_verdict) {
    // The small case returns water up to 6 K warmer; its 1 K plume reaches about 126 m.
    struct Row {
        const char* limits;
        int status;
        const char* verdict;
        const char* options = "project";
    };
    const std::vector<Row> rows = {
        {"max_change_K = 6\nmax_extent_m = 500\n", 0, "varn-permit: verdict: every limit passes (2 of 2, see "},
        {"max_change_K = 5\nmax_extent_m = 500\n", 4,
         "varn-permit: verdict: 1 of 2 limits fail (see project/varn_checks.json):\n"
         "varn-permit:   max_change_K: 6 against the limit 5, worst in period 3\n"},
        // The verdict speaks the page's language.
        {"max_change_K = 5\nmax_extent_m = 500\n", 4,
         "varn-permit: Ergebnis: 1 von 2 Grenzwerten nicht eingehalten (siehe project/varn_checks.json):\n"
         "varn-permit:   max_change_K: 6 bei einem Grenzwert von 5, am ung\u00fcnstigsten: Periode 3\n",
         "project --lang=de"},
        {"", 0, "varn-permit: no limits file is named in project/varn_site.txt"},
    };
    for (const Row& r : rows) {
        ScratchDir dir;
        project(dir, small_case(), kSite, r.limits);
        const auto got = run_in(dir.path(), VARN_PERMIT_EXE, r.options);
        EXPECT_EQ(got.exit_status, r.status) << r.limits << got.err;
        EXPECT_TRUE(has(got.err, r.verdict)) << got.err;
        // One line per step, with its time.
        for (const char* step : {"varn-permit: site file and parameter file checked (", "varn-permit: model run (",
                                 "varn-permit: report and map files ("})
            EXPECT_TRUE(has(got.err, step)) << step;
        // Standard output lists the files written, each of which is there: the run's, the report's
        // and the map files in the site's system.
        const std::vector<std::string> listed = lines_of(got.out);
        for (const std::string& f : listed) EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
        for (const char* f : {"project/varn_output.txt", "project/log.txt", "project/varn_fields.nc",
                              "project/varn_report.html", "project/varn_map.gpkg", "project/varn_map.dxf",
                              "project/varn_plan_dT.tif", "project/varn_key_figures.csv"})
            EXPECT_NE(std::find(listed.begin(), listed.end(), f), listed.end()) << f << "\n" << got.out;
        EXPECT_TRUE(has(got.out, "project/varn_checks.json\n")) << got.out;
    }
}

TEST(varn_permit, a_missing_site_line_is_named_with_the_line_to_add) {
    struct Row {
        const char* key;      // the line left out
        const char* example;  // the line the message shows
    };
    const std::vector<Row> rows = {
        {"groundwater_temperature", "    groundwater_temperature = 11.0\n"},
        {"well", "    well = 512345.0, 5401234.5\n"},
        {"crs", "    crs = EPSG:25832\n"},
        {"flow_azimuth", "    flow_azimuth = 120\n"},
    };
    for (const Row& r : rows) {
        std::string site;
        for (const std::string& l : lines_of(kSite))
            if (l.rfind(std::string(r.key) + " =", 0) != 0) site += l + "\n";
        ScratchDir dir;
        const fs::path p = project(dir, small_case(), site, "max_extent_m = 500\n");
        const auto got = run_in(dir.path(), VARN_PERMIT_EXE, "project");
        EXPECT_EQ(got.exit_status, 1) << r.key;
        EXPECT_TRUE(has(got.err, std::string("project/varn_site.txt has no line ") + r.key + " (")) << got.err;
        EXPECT_TRUE(has(got.err, r.example)) << got.err;
        EXPECT_EQ(got.out, "");
        // Refused before the run: the run wrote nothing.
        EXPECT_FALSE(fs::exists(p / "log.txt")) << r.key;
    }
}

TEST(varn_permit, a_site_value_the_model_would_replace_stops_before_the_run) {
    // The small case as it is: a partially penetrating well with H = 4.2 m and a filter of 3 m,
    // whose H the model replaces by the filter length.
    ScratchDir dir;
    const fs::path p = project(dir, read_file(std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt"), kSite,
                               "max_extent_m = 500\n");
    const auto got = run_in(dir.path(), VARN_PERMIT_EXE, "project");
    EXPECT_EQ(got.exit_status, 1);
    EXPECT_TRUE(has(got.err,
                    "varn-permit: project/varn_input.txt, line 18: H = 4.2, but the model would use the "
                    "filter length LFB = 3 in its place"))
        << got.err;
    EXPECT_TRUE(has(got.err, "varn-permit: no run was started; nothing was written\n")) << got.err;
    EXPECT_FALSE(has(got.err, "model run")) << got.err;
    EXPECT_EQ(got.out, "");
    for (const char* f : {"log.txt", "varn_output.txt", "varn_fields.nc", "varn_report.html"})
        EXPECT_FALSE(fs::exists(p / f)) << f;
}

TEST(varn_permit, refusals_before_the_run_and_wrong_usage) {
    struct Row {
        const char* args;
        const char* limits;  // the limits file's text; empty: none named
        int status;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"", "", 2, "varn-permit: the project folder DIR is missing\nusage: varn-permit"},
        {"project other", "", 2, "only one project folder may be given"},
        {"--lang=fr project", "", 2, "--lang takes de or en, not fr"},
        {"--threads=0 project", "", 2, "--threads needs a whole number"},
        {"--fast project", "", 2, "unknown option --fast"},
        {"no_such_folder", "", 1, "varn-permit: no_such_folder is no folder"},
        {"project", "max_extent = 500\n", 1, "varn_limits.txt, line 1"},
        // The site names no extraction well: the limit on it is refused before the run.
        {"project", "max_extent_m = 500\nmax_extraction_change_K = 1\n", 1,
         "project/varn_limits.txt, line 2: max_extraction_change_K needs the extraction well"},
    };
    for (const Row& r : rows) {
        ScratchDir dir;
        const fs::path p = project(dir, small_case(), kSite, r.limits);
        const auto got = run_in(dir.path(), VARN_PERMIT_EXE, r.args);
        EXPECT_EQ(got.exit_status, r.status) << r.args << "\n" << got.err;
        EXPECT_TRUE(has(got.err, r.message)) << r.args << "\n" << got.err;
        EXPECT_FALSE(fs::exists(p / "log.txt")) << r.args;
    }
    // --help documents the exit statuses.
    const auto help = run_in(fs::temp_directory_path(), VARN_PERMIT_EXE, "--help");
    EXPECT_EQ(help.exit_status, 0);
    for (const char* status : {"  0  every limit passes", "  1  the folder, a file, the run", "  2  wrong usage",
                               "  4  everything was written, and a limit fails"})
        EXPECT_TRUE(has(help.out, status)) << status;
}

TEST(varn_permit, a_run_that_fails_says_which_files_it_wrote) {
    // A monthly series cut short: the run reads the file, writes its log and refuses it.
    std::string input = small_case();
    input.replace(input.find("999"), 3, "");
    ScratchDir dir;
    const fs::path p = project(dir, input, kSite, "max_extent_m = 500\n");
    const auto got = run_in(dir.path(), VARN_PERMIT_EXE, "project");
    EXPECT_EQ(got.exit_status, 1);
    EXPECT_TRUE(has(got.err, "varn-permit: the run ended with exit status 1")) << got.err;
    EXPECT_TRUE(has(got.out, "project/log.txt\n")) << got.out;
    for (const std::string& f : lines_of(got.out)) EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
    EXPECT_FALSE(fs::exists(p / "varn_report.html"));
}

TEST(varn_permit, the_run_files_are_those_of_varn_with_the_same_options) {
    ScratchDir dir;
    const fs::path p = project(dir, small_case(), kSite, "max_extent_m = 500\n");
    ASSERT_EQ(run_in(dir.path(), VARN_PERMIT_EXE, "--threads=2 project").exit_status, 0);
    // varn itself in a folder with the same site file (the run places the plan field by it).
    const fs::path q = dir / "by_varn";
    fs::create_directory(q);
    write_file(q / "varn_input.txt", small_case());
    write_file(q / "varn_site.txt", kSite);
    ASSERT_EQ(run_in(q, VARN_EXE,
                     "--site-values=input --strict --conduction=consistent --netcdf --groundwater-temperature=11 "
                     "--threads=2")
                  .exit_status,
              0);
    EXPECT_EQ(read_file(p / "varn_output.txt"), read_file(q / "varn_output.txt"));
    EXPECT_EQ(testsupport::without_timing(read_file(p / "log.txt")),
              testsupport::without_timing(read_file(q / "log.txt")));
    // The fields file as text, without its history line (the moment of the run).
    if (std::system("command -v ncdump > /dev/null 2>&1") != 0) GTEST_SKIP() << "ncdump is not installed";
    const auto dump = [&](const fs::path& f) {
        const auto r = run_in(f.parent_path(), "/bin/sh", "-c 'ncdump varn_fields.nc | grep -v :history'");
        return r.out;
    };
    const std::string a = dump(p / "varn_fields.nc");
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(has(a, "plan_temperature_change")) << "the plan field is written";
    EXPECT_EQ(a, dump(q / "varn_fields.nc"));
}

TEST(permit_pdf, the_report_is_also_printed_with_pdf) {
    if (std::system("command -v chromium > /dev/null 2>&1 || command -v chromium-browser > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "chromium is not installed";
    ScratchDir dir;
    const fs::path p = project(dir, small_case(), kSite, "max_extent_m = 500\n");
    const auto got = run_in(dir.path(), VARN_PERMIT_EXE, "--pdf project");
    EXPECT_EQ(got.exit_status, 0) << got.err;
    EXPECT_TRUE(has(got.out, "project/varn_report.pdf\n")) << got.out;
    EXPECT_EQ(read_file(p / "varn_report.pdf").substr(0, 5), "%PDF-");
}
