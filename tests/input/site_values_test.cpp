// The six site values: fixed by default, the file's own with --site-values=input.
#include "input/site_values.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/input_fixture.hpp"
#include "model/travel_distance.hpp"

using namespace inputtest;

namespace {

// The log entry that starts with prefix, up to the next entry; empty when there is none.
std::string entry(const std::string& log, const std::string& prefix) {
    const std::size_t at = log.find(prefix);
    if (at == std::string::npos) return "";
    return log.substr(at, log.find('\n', at + 1) - at);
}

Outcome read_with(const std::string& content, SiteValues mode) {
    LoggedGw run;
    run.gw.opt.site_values = mode;
    const int code = run.read(content);
    return {code, run.log()};
}

std::string partial_well(const std::string& text) { return with_line(with_line(text, 23, "2"), 25, "1.6"); }

}  // namespace

TEST(site_values, file_values_reach_the_echo_and_what_depends_on_them) {
    // Each row changes one value of the base file. The capture width Bmax depends on kf, j and H;
    // the plume estimate on all six; the automatic layer thickness on the depth H + A + nst.
    struct Row {
        int line;
        const char* value;
        const char* echo;
        bool Bmax, plume, Gdz;  // whether these entries change
    };
    const std::vector<Row> rows = {
        {14, "0.8", "\n3 lamb_A 0.800000", false, true, false},  {17, "5", "\n4 alfa(r)0.087266", false, true, false},
        {18, "6.0", "\n3 H      6.000000", true, true, true},    {19, "5", "\n3 A      5.000000", false, true, true},
        {21, "0.005", "\n3 kf     0.005000", true, true, false}, {22, "0.01", "\n3 j      0.010000", true, true, false},
    };
    const Outcome base = read_with(base_file(), SiteValues::input);
    ASSERT_EQ(base.code, 0);
    for (const Row& r : rows) {
        const std::string text = with_line(base_file(), r.line, r.value);
        const Outcome got = read_with(text, SiteValues::input);
        ASSERT_EQ(got.code, 0) << r.echo;
        const std::string prefix = std::string(r.echo).substr(0, 9);
        EXPECT_EQ(entry(got.log, prefix), r.echo);
        EXPECT_EQ(entry(got.log, "\n4 Bmax") != entry(base.log, "\n4 Bmax"), r.Bmax) << r.echo;
        EXPECT_EQ(entry(got.log, "\n4 Berechnung") != entry(base.log, "\n4 Berechnung"), r.plume) << r.echo;
        EXPECT_EQ(entry(got.log, "\n3 Gdz") != entry(base.log, "\n3 Gdz"), r.Gdz) << r.echo;
        // The default mode ignores the change.
        EXPECT_EQ(read_with(text, SiteValues::fixed).log, read_outcome(base_file()).log) << r.echo;
    }
}

TEST(site_values, file_values_equal_to_the_fixed_ones_give_the_default_run) {
    EXPECT_EQ(read_with(base_file(), SiteValues::input).log, read_outcome(base_file()).log);
}

TEST(site_values, partially_penetrating_well_screens_its_filter_length_in_both_modes) {
    const std::string text = with_line(partial_well(base_file()), 18, "0");
    LoggedGw run;
    run.gw.opt.site_values = SiteValues::input;
    ASSERT_EQ(run.read(text), 0);  // the file's H is not used, so it is not checked
    EXPECT_EQ(run.gw.H, 1.6);
}

TEST(site_values, each_file_value_is_checked_in_input_mode) {
    const std::string prefix = "\n0 ERROR Eingabefehler in varn_input.txt - Zeile ";
    struct Row {
        int line;
        const char* value;
        std::string entry;
    };
    const std::vector<Row> rows = {
        {14, "-0.1", prefix + "14: lamb_A = -0.1 darf nicht negativ sein\n"},
        {17, "0",
         prefix + "17: alfa = 0 Grad muss gr\xF6\xDF"
                  "er als 0 und kleiner als 90 sein\n"},
        {17, "90",
         prefix + "17: alfa = 90 Grad muss gr\xF6\xDF"
                  "er als 0 und kleiner als 90 sein\n"},
        {18, "0", prefix + "18: H = 0 muss positiv sein\n"},
        {19, "-1", prefix + "19: A = -1 darf nicht negativ sein\n"},
        {21, "0", prefix + "21: kf = 0 muss positiv sein\n"},
        {22, "-0.002", prefix + "22: j = -0.002 muss positiv sein\n"},
    };
    for (const Row& r : rows) {
        const std::string text = with_line(base_file(), r.line, r.value);
        LoggedGw run;
        run.gw.opt.site_values = SiteValues::input;
        EXPECT_EQ(run.read(text), 1) << r.entry;
        EXPECT_NE(run.gw.log, nullptr) << r.entry;
        EXPECT_EQ(run.log(), r.entry);
        EXPECT_EQ(read_outcome(text).code, 0) << "the fixed value replaces it: " << r.entry;
    }
    // The edges that are allowed: no unsaturated zone, no conduction through it.
    std::string edges = with_line(with_line(base_file(), 19, "0"), 14, "0");
    EXPECT_EQ(read_with(edges, SiteValues::input).code, 0);
    // An empty line before the value moves the line named in the entry.
    EXPECT_NE(read_with(with_inserted(with_line(base_file(), 21, "0"), 6, ""), SiteValues::input)
                  .log.find("Zeile 22: kf = 0"),
              std::string::npos);
}

TEST(site_values, file_kf_and_j_act_in_capture_widths_and_travel_distance) {
    // An aquifer of kf 0.005 m/s and gradient 0.01, 0.8 l/s into a fully penetrating well of
    // 4.2 m: the capture width is Q / (kf·j·H) = 8e-4 / (0.005·0.01·4.2) = 3.80952 m, and the
    // stagnation point lies 3.80952 / 2π = 0.60630 m upstream.
    LoggedGw run;
    run.gw.opt.site_values = SiteValues::input;
    ASSERT_EQ(run.read(with_line(with_line(base_file(), 21, "0.005"), 22, "0.01")), 0);
    const Gw& gw = run.gw;
    EXPECT_EQ(gw.kf, 0.005);
    EXPECT_EQ(gw.j, 0.01);
    EXPECT_NEAR(gw.Bmean, 3.809524, 1e-6);
    EXPECT_NEAR(gw.Bmax, 3.809524, 1e-6);
    EXPECT_NE(run.log().find("\n4 x0max  0.606305"), std::string::npos);

    // In a tenth of a month (262800 s) the regional flow alone moves a parcel
    // kf·j·dt/ne = 0.005·0.01·262800/0.2 = 65.7 m. From 20 m downstream, with the well's push
    // taken at the middle of the path (K = Q·dt/(ne·π·H) = 79.668), d² + (2·20 − 65.7)·d −
    // (2·65.7·20 + 79.668) = 0 gives d = 66.448 m; the fixed values give 5.73 m.
    const double dt = 31536000.0 / 12 / 10;
    EXPECT_NEAR(travel_distance(gw, 8e-4, 20, dt), 66.448, 0.001);
    // 0.7 m upstream lies beyond the stagnation point: the parcel does not move. With the
    // fixed values the stagnation point lies 9.99 m upstream and the parcel moves.
    EXPECT_EQ(travel_distance(gw, 8e-4, -0.7, dt), 0.0);
    Gw fixed = gw;
    fixed.kf = 0.00082;
    fixed.j = 0.0037;
    EXPECT_LT(travel_distance(fixed, 8e-4, -0.7, dt), -1.0);
}

TEST(site_values, default_mode_notes_each_replaced_file_value_on_standard_error) {
    std::string text = with_line(base_file(), 21, "0.005 kf of the pumping test");
    text = with_line(text, 17, "2.5");
    text = with_inserted(text, 10, "");  // lines below move down by one
    testing::internal::CaptureStderr();
    const Outcome got = read_with(text, SiteValues::fixed);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(err,
              "varn: note: varn_input.txt, line 18: alfa = 2.5 in the file; the fixed value 1 is used "
              "(--site-values=input uses the file's value)\n"
              "varn: note: varn_input.txt, line 22: kf = 0.005 in the file; the fixed value 0.00082 is used "
              "(--site-values=input uses the file's value)\n");
    EXPECT_EQ(got.log, read_outcome(base_file()).log);

    // No note when the file holds the fixed values, or for the H of a partially penetrating well.
    for (const std::string& quiet : {base_file(), with_line(partial_well(base_file()), 18, "9")}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_with(quiet, SiteValues::fixed).code, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(site_values, preview_lists_each_file_value_the_run_would_not_use) {
    // What a run with these options would put in place of a file value, read without a log: the
    // fixed values in the default mode; the filter length for the H of a partially penetrating
    // well in both modes; nothing for the file's own values with --site-values=input.
    struct Row {
        std::string text;
        SiteValues mode;
        std::vector<std::string> replaced;  // "name line file_value used"
    };
    const std::string kf_changed = with_line(base_file(), 21, "0.005");
    const std::vector<Row> rows = {
        {base_file(), SiteValues::fixed, {}},
        {base_file(), SiteValues::input, {}},
        {kf_changed, SiteValues::fixed, {"kf 21 0.005 0.00082"}},
        {kf_changed, SiteValues::input, {}},
        {partial_well(base_file()), SiteValues::input, {"H 18 4.2 1.6"}},
        {partial_well(kf_changed), SiteValues::fixed, {"H 18 4.2 1.6", "kf 21 0.005 0.00082"}},
        {with_line(partial_well(base_file()), 18, "1.6"), SiteValues::input, {}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        testsupport::ScratchDir dir;
        testsupport::write_file(dir / "varn_input.txt", rows[i].text);
        RunOptions opt;
        opt.site_values = rows[i].mode;
        testing::internal::CaptureStderr();
        const SiteValuePreview got = preview_site_values((dir / "varn_input.txt").c_str(), opt);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "row " << i;
        EXPECT_EQ(got.code, 0) << "row " << i;
        EXPECT_EQ(got.months, 12) << "row " << i;
        std::vector<std::string> names;
        for (const ReplacedSiteValue& v : got.replaced)
            names.push_back(std::string(v.name) + " " + std::to_string(v.line) + " " + shortest_decimal(v.file_value) +
                            " " + shortest_decimal(v.used));
        EXPECT_EQ(names, rows[i].replaced) << "row " << i;
        EXPECT_FALSE(std::filesystem::exists(dir / "log.txt")) << "row " << i;
    }
}

TEST(site_values, preview_of_a_refused_file_gives_the_runs_code_and_entry) {
    testsupport::ScratchDir dir;
    RunOptions strict;
    strict.strict = true;
    testsupport::write_file(dir / "varn_input.txt", with_line(base_file(), 21, "0,005"));
    const SiteValuePreview comma = preview_site_values((dir / "varn_input.txt").c_str(), strict);
    EXPECT_EQ(comma.code, 1);
    EXPECT_NE(comma.error_entry.find("21: \"0,005\" enth\xE4lt ein Dezimalkomma"), std::string::npos)
        << comma.error_entry;
    EXPECT_TRUE(comma.replaced.empty());
    const SiteValuePreview missing = preview_site_values((dir / "no_such_file.txt").c_str(), strict);
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.error_entry, "\n0    CANNOT OPEN INPUT FILE  \n");
}
