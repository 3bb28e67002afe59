// The limits file: what it accepts, how it refuses a line, and each limit against a run.
#include "permit/limits.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace {

using permit::LimitSpec;
using permit::LimitVerdict;

// A run on the grid -5 .. 15 m with a 1 K outline in month 1 reaching x = 10 m and one in
// month 3 reaching x = 5 m; Lmax as given (empty: the anomaly reached the end of the model).
permit::ResultFile small_run(std::optional<double> Lmax) {
    permit::ResultFile r;
    r.Gdx = 5.0;
    r.x_first = -5.0;
    r.x_count = 5;
    r.warm_halfwidth = {{0, 1.2, 2.1, 1.0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    r.cold_halfwidth = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 1.5, 2.0, 0, 0}};
    r.Lmax = Lmax;
    return r;
}

std::vector<LimitVerdict> evaluate(const std::string& text, const permit::LimitInputs& in) {
    std::vector<LimitSpec> specs;
    std::string error;
    EXPECT_TRUE(permit::parse_limits(text, "limits.txt", specs, error)) << error;
    std::vector<LimitVerdict> out;
    EXPECT_TRUE(permit::evaluate_limits(specs, in, out, error)) << error;
    return out;
}

}  // namespace

TEST(limits_file, reads_keys_and_values_skipping_comments_and_blank_lines) {
    std::vector<LimitSpec> specs;
    std::string error;
    ASSERT_TRUE(
        permit::parse_limits("# the authority's letter of 3 May\n\n  max_change_K = 6\nmax_extent_m=150.5 \r\n"
                             "return_temperature_min_C = -1e0\n",
                             "limits.txt", specs, error))
        << error;
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0].name, "max_change_K");
    EXPECT_EQ(specs[0].value, 6.0);
    EXPECT_EQ(specs[0].line, 3);
    EXPECT_EQ(specs[1].name, "max_extent_m");
    EXPECT_EQ(specs[1].value, 150.5);
    EXPECT_EQ(specs[2].value, -1.0);
}

TEST(limits_file, refuses_a_bad_line_naming_the_file_and_the_line) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"max_change_K 6\n", "limits.txt, line 1: expected key = value, found \"max_change_K 6\""},
        {"# limits\nmax_change = 6\n", "limits.txt, line 2: unknown limit \"max_change\""},
        {"max_change_K = six\n", "limits.txt, line 1: max_change_K needs a number, found \"six\""},
        {"max_change_K = 6 K\n", "limits.txt, line 1: max_change_K needs a number, found \"6 K\""},
        {"max_change_K =\n", "limits.txt, line 1: max_change_K needs a number, found \"\""},
        {"max_extent_m = inf\n", "limits.txt, line 1: max_extent_m needs a number, found \"inf\""},
        {"max_extent_m = nan\n", "limits.txt, line 1: max_extent_m needs a number, found \"nan\""},
        {"max_extent_m = 100\n\nmax_extent_m = 200\n",
         "limits.txt, line 3: max_extent_m is given twice (first on line 1)"},
    };
    for (const auto& c : cases) {
        std::vector<LimitSpec> specs;
        std::string error;
        EXPECT_FALSE(permit::parse_limits(c.text, "limits.txt", specs, error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
    std::vector<LimitSpec> specs;
    std::string error;
    EXPECT_FALSE(permit::read_limits_file("/nonexistent/limits.txt", specs, error));
    EXPECT_NE(error.find("cannot read the limits file /nonexistent/limits.txt"), std::string::npos) << error;
}

// A file that is no limits file (a wrong name given as limits) is named by its line numbers;
// its lines are never shown. A file without any limit would pass every check unjudged.
TEST(limits_file, refuses_a_file_that_is_no_limits_file_without_quoting_it_and_one_without_a_limit) {
    const struct {
        const char* text;
        const char* message;
        const char* never;  // text of the file that must not appear in the message
    } cases[] = {
        {"root:x:0:0:root:/root:/bin/bash\n",
         "limits.txt, line 1: expected key = value; this is no line of a limits file", "root"},
        {"# accounts\nDB_PASSWORD = hunter2\n", "limits.txt, line 2: unknown limit (its text is not shown)",
         "DB_PASSWORD"},
        {"", "limits.txt holds no limit", "\x01"},
        {"# the authority's limits follow\n\n", "limits.txt holds no limit", "\x01"},
    };
    for (const auto& c : cases) {
        std::vector<LimitSpec> specs;
        std::string error;
        EXPECT_FALSE(permit::parse_limits(c.text, "limits.txt", specs, error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(error.find(c.never), std::string::npos) << error;
    }
}

TEST(limits_file, a_byte_order_mark_before_the_first_key_is_read_past) {
    std::vector<LimitSpec> specs;
    std::string error;
    ASSERT_TRUE(permit::parse_limits("\xEF\xBB\xBFmax_change_K = 6\n", "limits.txt", specs, error)) << error;
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].name, "max_change_K");
}

TEST(limits, change_and_return_temperature_count_only_the_months_the_well_runs) {
    const permit::ResultFile r = small_run(12.5);
    permit::LimitInputs in;
    in.result = &r;
    // Month 2 is idle: its -9 K change and its 2 degC return water do not count.
    in.QB = {0.001, 0.0, 0.0008};
    in.TEB = {-4.0, -9.0, 5.0};
    in.return_temperature = {6.0, 2.0, 15.5};
    const auto v = evaluate("return_temperature_max_C = 15\nreturn_temperature_min_C = 5\nmax_change_K = 5\n", in);
    ASSERT_EQ(v.size(), 3u);
    // In the order of the table, whatever the file's order.
    EXPECT_EQ(v[0].name, "max_change_K");
    EXPECT_EQ(*v[0].value, 5.0);
    EXPECT_EQ(v[0].worst_month, 3);
    EXPECT_TRUE(v[0].pass);  // at the limit passes
    EXPECT_EQ(v[1].name, "return_temperature_min_C");
    EXPECT_EQ(*v[1].value, 6.0);
    EXPECT_EQ(v[1].worst_month, 1);
    EXPECT_TRUE(v[1].pass);
    EXPECT_EQ(v[2].name, "return_temperature_max_C");
    EXPECT_EQ(*v[2].value, 15.5);
    EXPECT_EQ(v[2].worst_month, 3);
    EXPECT_FALSE(v[2].pass);
}

TEST(limits, extent_takes_the_runs_lmax_and_fails_when_the_anomaly_leaves_the_model) {
    permit::LimitInputs in;
    in.QB = {0.001, 0.001, 0.001};
    in.TEB = {3, 3, 3};
    const permit::ResultFile measured = small_run(12.5);
    in.result = &measured;
    for (const auto& [limit, pass] : {std::pair{12.4, false}, std::pair{12.5, true}, std::pair{13.0, true}}) {
        const auto v = evaluate("max_extent_m = " + std::to_string(limit) + "\n", in);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(*v[0].value, 12.5);
        EXPECT_EQ(v[0].pass, pass) << limit;
        EXPECT_EQ(v[0].worst_month, 1);  // month 1's outline reaches farthest downstream
    }
    const permit::ResultFile beyond = small_run(std::nullopt);
    in.result = &beyond;
    const auto v = evaluate("max_extent_m = 1e6\n", in);
    EXPECT_FALSE(v[0].value.has_value());
    EXPECT_FALSE(v[0].pass);
    // No outline at all: the extent is 0 and passes.
    permit::ResultFile none = small_run(std::nullopt);
    for (auto& m : none.warm_halfwidth) m.assign(5, 0.0);
    for (auto& m : none.cold_halfwidth) m.assign(5, 0.0);
    in.result = &none;
    const auto n = evaluate("max_extent_m = 1\n", in);
    EXPECT_EQ(*n[0].value, 0.0);
    EXPECT_TRUE(n[0].pass);
}

TEST(limits, extraction_change_and_receptor_distance_take_the_worst_month) {
    const permit::ResultFile r = small_run(12.5);
    permit::DoubletResult d;
    d.months = {{1, 0.001, true, 0.2, 5.0, 15.0, -0.8},
                {2, 0.0, false, 0.0, {}, {}, 0.0},
                {3, 0.0008, true, 0.1, 8.0, 24.0, 1.1}};
    std::vector<permit::ReceptorVerdict> receptors(2);
    receptors[0].distance_m = 7.5;
    receptors[0].closest_month = 4;
    receptors[1].distance_m = 3.0;
    receptors[1].closest_month = 9;
    permit::LimitInputs in;
    in.result = &r;
    in.QB = {0.001, 0.0, 0.0008};
    in.TEB = {-4, 0, 5};
    in.doublet = &d;
    in.receptors = &receptors;
    const auto v = evaluate("max_extraction_change_K = 1\nmin_receptor_distance_m = 3\n", in);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_DOUBLE_EQ(*v[0].value, 1.1);
    EXPECT_EQ(v[0].worst_month, 3);
    EXPECT_FALSE(v[0].pass);
    EXPECT_EQ(*v[1].value, 3.0);
    EXPECT_EQ(v[1].worst_month, 9);
    EXPECT_TRUE(v[1].pass);
    // Receptors that no outline comes near pass.
    std::vector<permit::ReceptorVerdict> clear(1);
    in.receptors = &clear;
    const auto c = evaluate("min_receptor_distance_m = 3\n", in);
    EXPECT_FALSE(c[0].value.has_value());
    EXPECT_TRUE(c[0].pass);
    // A receptor that cannot be judged leaves the distance unmeasured: the limit fails.
    std::vector<permit::ReceptorVerdict> unjudged = receptors;
    unjudged[0].distance_m.reset();
    unjudged[0].unjudged = "the plan view's width LY = -6.0 m is negative";
    in.receptors = &unjudged;
    const auto u = evaluate("min_receptor_distance_m = 3\n", in);
    EXPECT_FALSE(u[0].value.has_value());
    EXPECT_FALSE(u[0].pass);
    EXPECT_NE(permit::limits_section(u).find("not measurable"), std::string::npos);
}

TEST(limits, extraction_change_takes_the_larger_figure_and_says_which) {
    const permit::ResultFile r = small_run(12.5);
    permit::LimitInputs in;
    in.result = &r;
    in.QB = {0.0009};
    in.TEB = {-4};
    permit::DoubletResult d;
    d.months = {{1, 0.0009, true, 0.219, 7.1, 20.8, -0.876}};
    in.doublet = &d;
    const struct {
        double feedback;
        bool measurable, pass;
        double value;
        const char* basis;
    } cases[] = {
        // The README's January: 0.88 K tied to the groundwater passes 1 K, 1.12 K under feedback not.
        {-1.122, true, false, 1.122, "under heat-pump feedback"},
        // Without a feedback figure the tied one decides.
        {0.0, true, true, 0.876, "return temperature tied to the groundwater"},
        // All extracted water returned: no steady state, not measurable, fails.
        {-std::numeric_limits<double>::infinity(), false, false, 0.0, "under heat-pump feedback"},
    };
    for (const auto& c : cases) {
        d.months[0].change_feedback_K = c.feedback;
        const auto v = evaluate("max_extraction_change_K = 1\n", in);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].value.has_value(), c.measurable) << c.feedback;
        if (c.measurable) {
            EXPECT_DOUBLE_EQ(*v[0].value, c.value);
        }
        EXPECT_EQ(v[0].pass, c.pass) << c.feedback;
        EXPECT_EQ(v[0].basis, c.basis);
        EXPECT_EQ(v[0].worst_month, 1);
        const std::string html = permit::limits_section(v);
        EXPECT_NE(html.find(c.basis), std::string::npos) << html;
    }
}

TEST(limits, a_limit_that_needs_what_the_run_lacks_is_refused_naming_it) {
    const permit::ResultFile r = small_run(12.5);
    permit::LimitInputs in;
    in.result = &r;
    in.QB = {0.001};
    in.TEB = {-4};
    const struct {
        const char* text;
        const char* needs;
    } cases[] = {
        {"return_temperature_max_C = 20\n", "run varn --netcdf"},
        {"return_temperature_min_C = 5\n", "run varn --netcdf"},
        {"max_extraction_change_K = 1\n", "--extraction-well=E,N"},
        {"min_receptor_distance_m = 10\n", "--receptor=NAME,E,N"},
        {"max_receptor_change_K = 1\n", "boundary lines in varn_site.txt"},
    };
    for (const auto& c : cases) {
        std::vector<LimitSpec> specs;
        std::string error;
        ASSERT_TRUE(permit::parse_limits(c.text, "limits.txt", specs, error));
        std::vector<LimitVerdict> out;
        EXPECT_FALSE(permit::evaluate_limits(specs, in, out, error)) << c.text;
        EXPECT_NE(error.find(c.needs), std::string::npos) << error;
    }
}

// The largest change at any receptor or property line, month by month: the plan field's where it
// judged, else the centre line's upper bound (the value says which); unmeasured fails.
TEST(limits, receptor_change_takes_the_largest_change_at_any_receptor) {
    const permit::ResultFile r = small_run(12.5);
    std::vector<permit::ReceptorVerdict> receptors(2);
    receptors[0].source = permit::ReceptorSource::plan_field;
    receptors[0].largest_change_K = 0.4;
    receptors[0].change_month = 2;
    receptors[1].source = permit::ReceptorSource::plan_field;
    receptors[1].boundary = true;
    receptors[1].largest_change_K = -1.3;
    receptors[1].change_month = 7;
    permit::LimitInputs in;
    in.result = &r;
    in.receptors = &receptors;
    const auto v = evaluate("max_receptor_change_K = 1\n", in);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_DOUBLE_EQ(*v[0].value, 1.3);
    EXPECT_EQ(v[0].worst_month, 7);
    EXPECT_FALSE(v[0].pass);
    EXPECT_EQ(v[0].basis, "plan field");
    EXPECT_TRUE(evaluate("max_receptor_change_K = 1.5\n", in)[0].pass);
    // From the sections the change is an upper bound, and the value says so.
    receptors[1].source = permit::ReceptorSource::section_widths;
    EXPECT_NE(evaluate("max_receptor_change_K = 1.5\n", in)[0].basis.find("upper bound"), std::string::npos);
    // A receptor that cannot be judged leaves the change unmeasured: the limit fails.
    receptors[0].unjudged = "beyond the plan field";
    const auto u = evaluate("max_receptor_change_K = 5\n", in);
    EXPECT_FALSE(u[0].value.has_value());
    EXPECT_FALSE(u[0].pass);
    // Without the fields file there is no change at a receptor to judge.
    std::vector<permit::ReceptorVerdict> bare(1);
    in.receptors = &bare;
    std::vector<LimitSpec> specs;
    std::string error;
    ASSERT_TRUE(permit::parse_limits("max_receptor_change_K = 1\n", "limits.txt", specs, error));
    std::vector<LimitVerdict> out;
    EXPECT_FALSE(permit::evaluate_limits(specs, in, out, error));
    EXPECT_NE(error.find("run varn --netcdf"), std::string::npos) << error;
}
