/*
 * Guards the table that ties each parameter to its lines in the input file, its member, its bounds
 * and its echo in the log. Some tests compare chosen rows with known positions and texts; others
 * walk through the whole table, so a newly added row is checked without a new test. The position
 * of a value depends on the number of periods, because a series takes one line for each period.
 */
#include "core/parameter_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

using namespace parameter_layout;

TEST(parameter_layout, places_each_value_on_its_line_of_a_twelve_period_file) {
    // Value lines counted from 0 after the four header lines; a file of twelve periods has 69 lines.
    const struct {
        Param p;
        std::size_t line;  // physical line, 1-based
    } cases[] = {
        {Param::year, 5},  {Param::mon, 6},  {Param::LFB, 25},    {Param::QB, 26},         {Param::TEB, 38},
        {Param::T_BC, 50}, {Param::Gdx, 62}, {Param::DT_MAX, 68}, {Param::end_marker, 69},
    };
    // first_value counts from 0 and physical lines from 1, hence the + 1: year is 4 + 0 + 1 = 5.
    // QB starts at 26 and fills twelve lines, so TEB starts at 38.
    for (const auto& c : cases) EXPECT_EQ(kHeaderLines + first_value(c.p, 12) + 1, c.line) << row(c.p).name;
    EXPECT_EQ(kHeaderLines + value_count(12), 69u);
    // With one period each of the three series is 11 lines shorter: 69 - 33 = 36.
    EXPECT_EQ(kHeaderLines + value_count(1), 36u);
}

TEST(parameter_layout, finds_values_by_name_but_not_the_marker_or_unknown_names) {
    ASSERT_NE(find("kf"), nullptr);
    EXPECT_EQ(find("kf")->param, Param::kf);
    EXPECT_EQ(find("T_BC")->kind, Kind::series);
    EXPECT_EQ(find("VBY")->kind, Kind::integer);
    // The end marker has a row in the table but is no value, so a search must not return it. Names
    // are also matched by case, as Kf shows.
    EXPECT_EQ(find("999"), nullptr);
    EXPECT_EQ(find("Kf"), nullptr);
    EXPECT_EQ(find(""), nullptr);
}

TEST(parameter_layout, every_row_has_the_member_of_its_kind_and_only_single_values_echo) {
    for (const Row& r : kRows) {
        // Both sides are compared as truth values, so a missing member fails as well as one set
        // for the wrong kind.
        EXPECT_EQ(r.integer_member != nullptr, r.kind == Kind::integer) << r.name;
        EXPECT_EQ(r.real_member != nullptr, r.kind == Kind::real) << r.name;
        EXPECT_EQ(r.series_member != nullptr, r.kind == Kind::series) << r.name;
        EXPECT_EQ(r.echo != nullptr, r.kind == Kind::integer || r.kind == Kind::real) << r.name;
    }
}

TEST(parameter_layout, echo_prefix_is_the_text_before_the_number) {
    EXPECT_EQ(echo_prefix(Param::kf), "3 kf     ");
    EXPECT_EQ(echo_prefix(Param::alfa), "4 alfa(r)");
    EXPECT_EQ(echo_prefix(Param::DT_INIT), "3 DT_INIT");
    // A series has no echo, and its prefix is empty instead of an error.
    EXPECT_EQ(echo_prefix(Param::QB), "");
}

TEST(parameter_layout, every_echo_has_a_label_of_its_own_that_no_other_echo_starts_with) {
    std::vector<std::string_view> prefixes;
    for (const Row& r : kRows)
        if (r.echo != nullptr) prefixes.push_back(output_format::entry_prefix(r.echo));
    for (const DerivedRow& d : kDerivedRows)
        if (d.echo != nullptr) prefixes.push_back(output_format::entry_prefix(d.echo));
    for (std::size_t a = 0; a < prefixes.size(); ++a)
        for (std::size_t b = 0; b < prefixes.size(); ++b) {
            // Each pair is tried in both orders, since the shorter prefix may be either one. If
            // one began another, a search by prefix could take the wrong entry; two equal prefixes
            // fail here too.
            if (a != b) {
                EXPECT_NE(prefixes[b].substr(0, prefixes[a].size()), prefixes[a]) << prefixes[a];
            }
        }
    EXPECT_EQ(echo_label(row(Param::alfa).echo), "alfa(r)");
    EXPECT_EQ(echo_label(row(Param::minx_out).echo), "minx_o");
    EXPECT_EQ(echo_label(row(Param::DT_INIT).echo), "DT_INIT");
    // The search goes by the label as printed, here the shortened minx_o, and not by the
    // parameter's name.
    EXPECT_EQ(find_echo("minx_o"), &row(Param::minx_out));
    EXPECT_EQ(find_echo("minx_out"), nullptr);
    ASSERT_NE(find_derived_echo("cv"), nullptr);
    EXPECT_EQ(find_derived_echo("cv")->which, Derived::cv);
}

TEST(parameter_layout, site_values_are_reals_whose_fixed_value_lies_within_their_bounds) {
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_GT(kSiteValueCount, 0u);
    for (const Param p : site_values_by_rank()) {
        const Row& r = row(p);
        EXPECT_EQ(r.kind, Kind::real) << r.name;
        EXPECT_TRUE(r.bounds.contains(r.fixed)) << r.name;
        // The site check judges them, with the line of the file.
        EXPECT_EQ(r.check, Check::none) << r.name;
    }
    EXPECT_EQ(site_values_by_rank().front(), Param::kf);
    // An angle in degrees is used in radians with the model's pi.
    EXPECT_EQ(in_force(row(Param::alfa), 180.0), varn::kPi);
    EXPECT_EQ(in_force(row(Param::kf), 0.25), 0.25);
}

TEST(parameter_layout, checked_values_are_reals_with_a_lower_bound) {
    for (const Row& r : kRows) {
        // Rows with another kind of check make no promise about a lower bound.
        if (r.check != Check::model_value && r.check != Check::integrator_setting) continue;
        EXPECT_EQ(r.kind, Kind::real) << r.name;
        // Anything at or below -1e300 counts as having no lower bound.
        EXPECT_GT(r.bounds.low, -1e300) << r.name;
    }
    // The range is open at 0 and closed at 1, so both ends are tried, and a value just above 1.
    const Bounds ne = row(Param::ne).bounds;
    EXPECT_FALSE(ne.contains(0.0));
    EXPECT_TRUE(ne.contains(1.0));
    EXPECT_FALSE(ne.contains(1.0000001));
    // NaN must count as outside, although it is neither below nor above a bound.
    EXPECT_FALSE(kPositive.contains(std::nan("")));
}
