#include "core/parameter_layout.hpp"

#include <gtest/gtest.h>

#include <string>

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
    for (const auto& c : cases) EXPECT_EQ(kHeaderLines + first_value(c.p, 12) + 1, c.line) << row(c.p).name;
    EXPECT_EQ(kHeaderLines + value_count(12), 69u);
    EXPECT_EQ(kHeaderLines + value_count(1), 36u);
}

TEST(parameter_layout, finds_values_by_name_but_not_the_marker_or_unknown_names) {
    ASSERT_NE(find("kf"), nullptr);
    EXPECT_EQ(find("kf")->param, Param::kf);
    EXPECT_EQ(find("T_BC")->kind, Kind::series);
    EXPECT_EQ(find("VBY")->kind, Kind::integer);
    EXPECT_EQ(find("999"), nullptr);
    EXPECT_EQ(find("Kf"), nullptr);
    EXPECT_EQ(find(""), nullptr);
}

TEST(parameter_layout, every_row_has_the_member_of_its_kind_and_only_single_values_echo) {
    for (const Row& r : kRows) {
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
    EXPECT_EQ(echo_prefix(Param::QB), "");
}
