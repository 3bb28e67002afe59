// The permit checks of a study: the verdicts read from a checks file, and a real sweep whose
// summary gets each case's verdict from the checks the study makes in its own process.
#include "study/permit_checks.hpp"
#include "study/summary.hpp"

#include <gtest/gtest.h>

#include "study_run.hpp"

namespace {

using namespace studytest;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

// A checks file as the permit checks write it: one month of the well pair, two receptors (the
// second's name with a quote and a backslash), two limits.
std::string checks_text(bool recirculation, const char* second_verdict, const char* extent_pass) {
    return std::string(
               "{\"extraction_well\": {\"distance_m\": 20, \"critical_rate_m3s\": 0.0004, \"months\": [\n"
               "    {\"month\": 1, \"rate_m3s\": 0.0009, \"recirculation\": ") +
           (recirculation ? "true" : "false") +
           ", \"recirculated_fraction\": 0.2, \"travel_time_days\": 7, \"thermal_breakthrough_days\": 21, "
           "\"extraction_change_upper_K\": -0.9}]},\n"
           " \"receptors\": [\n"
           "    {\"name\": \"well \\\"inside 1 K\\\" A\", \"x_m\": 80, \"y_m\": 40, \"verdict\": \"outside 1 K\", "
           "\"months_inside_1K\": [], \"distance_to_1K_m\": 12, \"centreline_change_K\": null},\n"
           "    {\"name\": \"spring \\\"B\\\\\", \"x_m\": 30, \"y_m\": 0, \"verdict\": \"" +
           second_verdict +
           "\", \"months_inside_1K\": [1], \"distance_to_1K_m\": 0, \"centreline_change_K\": null}],\n"
           " \"limits\": [\n"
           "    {\"name\": \"max_change_K\", \"limit\": 6, \"value\": 4, \"pass\": true, \"worst_month\": 1},\n"
           "    {\"name\": \"max_extent_m\", \"limit\": 150, \"value\": 222, \"pass\": " +
           extent_pass + ", \"worst_month\": 4}]}\n";
}

}  // namespace

TEST(permit_checks, verdicts_are_read_from_the_checks_file) {
    const study::CaseChecks clear = study::parse_checks(checks_text(false, "outside 1 K", "true"));
    EXPECT_TRUE(clear.made);
    EXPECT_TRUE(clear.pass());
    EXPECT_EQ(clear.recirculation, std::optional<bool>(false));
    EXPECT_EQ(study::checks_fields(clear), (std::vector<std::string>{"pass", "", "", "no", ""}));

    // A name that holds the verdict's words does not make its receptor inside.
    const study::CaseChecks failing = study::parse_checks(checks_text(true, "inside 1 K", "false"));
    EXPECT_FALSE(failing.pass());
    EXPECT_EQ(failing.failed_limits, std::vector<std::string>{"max_extent_m"});
    EXPECT_EQ(failing.receptors_inside, std::vector<std::string>{"spring \"B\\"});
    EXPECT_EQ(study::checks_fields(failing),
              (std::vector<std::string>{"fail", "max_extent_m", "spring \"B\\", "yes", ""}));

    // Only limits asked for: no verdict on the well pair.
    const study::CaseChecks limits = study::parse_checks(
        "{\"limits\": [\n    {\"name\": \"max_change_K\", \"limit\": 3, \"value\": 4, \"pass\": false, "
        "\"worst_month\": 1}]}\n");
    EXPECT_FALSE(limits.recirculation.has_value());
    EXPECT_EQ(limits.failed_limits, std::vector<std::string>{"max_change_K"});

    const study::CaseChecks none = study::parse_checks("");
    EXPECT_FALSE(none.made);
    EXPECT_FALSE(none.pass());
    EXPECT_EQ(study::checks_fields(none)[0], "");
    EXPECT_EQ(study::checks_share({clear, failing, none, clear}),
              "2 of 4 cases pass the permit checks (50.0 %; 90 % interval 18.2 to 81.8 %)");
}

// A receptor's name reaches summary.csv, which spreadsheets open: a name that starts a formula
// stays text there, and the case's negative varied value stays a number.
TEST(permit_checks, a_receptor_named_like_a_formula_stays_text_in_the_summary) {
    study::CaseRow row{{"case_0001", {"-0.5"}}, {}};
    row.outcome.state = study::CaseState::complete;
    study::CaseChecks checks;
    checks.made = true;
    checks.receptors_inside = {"=HYPERLINK(\"http://x\";\"open\")"};
    const std::vector<study::CaseChecks> all{checks};
    const auto rows = study::parse_csv(study::summary_csv({"dT_offset"}, {row}, &all));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][column(rows[0], "dT_offset")], "-0.5");
    EXPECT_EQ(rows[1][column(rows[0], "receptors_inside_1K")], "'=HYPERLINK(\"http://x\";\"open\")");
    EXPECT_EQ(rows[1][column(rows[0], "checks")], "fail");
}

TEST(permit_checks, a_site_file_asks_for_them_with_a_pair_a_receptor_or_limits) {
    const struct {
        const char* text;
        bool asks;
    } cases[] = {
        {"well = 1, 2\ncrs = EPSG:25832\nflow_azimuth = 90\n", false},
        {"# receptor = a, 1, 2\nwell = 1, 2\n", false},
        {"well = 1, 2\n  receptor = spring, 3, 4\n", true},
        {"extraction_well=1,2\n", true},
        {"limits = limits.txt\r\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(study::site_asks_for_checks(c.text), c.asks) << c.text;
    EXPECT_EQ(study::site_limits_name("well = 1, 2\nlimits =  permit/limits.txt \n"), "permit/limits.txt");
}

// A sweep of two rates (1 K extents about 119 and 143 m) with a limit between them, a receptor
// far beside the flow and one on the flow line 30 m downstream.
TEST(permit_checks, a_sweep_gives_each_case_its_verdict_and_collect_makes_them_again_from_the_study_folder) {
    ScratchDir dir;
    fs::create_directories(dir / "project" / "permit");
    write_file(dir / "project" / "base.txt", read_file(kBase));
    write_file(dir / "project" / "varn_site.txt",
               "well = 500000, 5400000\nflow_azimuth = 120\nlimits = permit/limits.txt\n"
               "receptor = far, 500000, 5400200\nreceptor = on the line, 500025.98, 5399985\n");
    write_file(dir / "project" / "permit" / "limits.txt", "max_extent_m = 130\n");
    const auto r =
        run_study(dir.path(), {"sweep", "project/base.txt", "--vary", "rate_factor=0.5,1.5", "--out", "out"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("varn-study: 0 of 2 cases pass the permit checks (0.0 %; 90 % interval 0.0 to 57.5 %)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(read_file(dir / "out/study.html")
                  .find("<h2>Permit checks</h2>\n<p class=\"share\">0 of 2 cases pass the permit checks (0.0 %). With "
                        "90 % confidence the share of passing cases, for the site as the distributions describe it, "
                        "lies between 0.0 % and 57.5 % (Wilson score interval over 2 cases).</p>"),
              std::string::npos);
    auto rows = read_csv(dir / "out/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    const auto& h = rows[0];
    EXPECT_LT(std::stod(rows[1][column(h, "Lmax")]), 130.0);
    EXPECT_GT(std::stod(rows[2][column(h, "Lmax")]), 130.0);
    const char* expected[2][4] = {{"fail", "", "on the line", ""}, {"fail", "max_extent_m", "on the line", ""}};
    for (int k = 0; k < 2; ++k) {
        const auto& row = rows[static_cast<std::size_t>(k) + 1];
        EXPECT_EQ(row[column(h, "checks")], expected[k][0]);
        EXPECT_EQ(row[column(h, "failed_limits")], expected[k][1]);
        EXPECT_EQ(row[column(h, "receptors_inside_1K")], expected[k][2]);
        EXPECT_EQ(row[column(h, "recirculation")], expected[k][3]);  // no extraction well
        EXPECT_EQ(row[column(h, "checks_problem")], "");
    }
    // The study writes each case's checks file as varn-report --checks-only writes it.
    for (const char* name : {"case_0001", "case_0002"}) {
        const fs::path case_dir = dir / "out" / name;
        const std::string by_study = read_file(case_dir / "varn_checks.json");
        const auto rep = testsupport::run_in(case_dir, VARN_REPORT_EXE,
                                             "--checks-only --site=" + (dir / "out" / "varn_site.txt").string());
        ASSERT_EQ(rep.exit_status, 0) << rep.err;
        EXPECT_EQ(read_file(case_dir / "varn_checks.json"), by_study) << name;
    }
    // The site file and its limits file travel with the study; without the receptor on the flow
    // line, collect finds the smaller case passing.
    EXPECT_EQ(read_file(dir / "out" / "permit" / "limits.txt"), "max_extent_m = 130\n");
    write_file(
        dir / "out" / "varn_site.txt",
        "well = 500000, 5400000\nflow_azimuth = 120\nlimits = permit/limits.txt\nreceptor = far, 500000, 5400200\n");
    const auto c = run_study(dir.path(), {"collect", "out"});
    ASSERT_EQ(c.exit_status, 0) << c.err;
    EXPECT_NE(c.err.find("varn-study: 1 of 2 cases pass the permit checks (50.0 %; 90 % interval 12.1 to 87.9 %)"),
              std::string::npos)
        << c.err;
    rows = read_csv(dir / "out/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][column(rows[0], "checks")], "pass");
    EXPECT_EQ(rows[2][column(rows[0], "checks")], "fail");
    EXPECT_EQ(rows[2][column(rows[0], "receptors_inside_1K")], "");

    // A limit the cases cannot be checked against: the problem is in every row, and no case passes.
    write_file(dir / "out" / "permit" / "limits.txt", "return_temperature_max_C = 20\nmax_extraction_change_K = 1\n");
    const auto p = run_study(dir.path(), {"collect", "out"});
    rows = read_csv(dir / "out/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][column(rows[0], "checks")], "");
        EXPECT_NE(rows[k][column(rows[0], "checks_problem")].find("needs the extraction well"), std::string::npos)
            << rows[k][column(rows[0], "checks_problem")];
    }
    EXPECT_NE(p.err.find("0 of 2 cases pass"), std::string::npos) << p.err;
}
