// The limits judged per system with what only the area knows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "area/area_verdicts.hpp"

namespace {

TEST(area_verdicts, judge_the_returned_change_and_the_intake_from_all_systems) {
    std::vector<area::System> systems;
    std::string error;
    ASSERT_TRUE(
        area::read_area_table("name,input,easting,northing,extraction_easting,extraction_northing\n"
                              "a,a.txt,0,0,-20,0\nb,b.txt,100,0,,\n",
                              "A.csv", systems, error))
        << error;
    area::Interference in = area::empty_interference(systems, 2);
    // At a's intake: a itself 0.25 and -0.25, b 0.5 and -1.0 (months 1 and 2).
    in.at_extraction[in.at(0, 0, 0)] = 0.25;
    in.at_extraction[in.at(0, 0, 1)] = -0.25;
    in.at_extraction[in.at(1, 0, 0)] = 0.5;
    in.at_extraction[in.at(1, 0, 1)] = -1.0;
    const double off = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> returned = {{4.0, -5.5}, {off, 3.0}};
    std::vector<permit::LimitSpec> limits = {
        {"max_change_K", 5.0, 1}, {"max_extraction_change_K", 1.0, 2}, {"max_extent_m", 100.0, 3}};
    const auto v = area::area_verdicts(limits, systems, in, returned);
    ASSERT_EQ(v.size(), 6u);
    // a: returned -5.5 K in month 2 fails 5 K; its intake 0.75 K (month 1) and -1.25 K (month 2) fails 1 K.
    EXPECT_EQ(*v[0].value, -5.5);
    EXPECT_EQ(v[0].worst_month, 2);
    EXPECT_FALSE(v[0].pass);
    EXPECT_EQ(*v[1].value, -1.25);
    EXPECT_EQ(v[1].worst_month, 2);
    EXPECT_FALSE(v[1].pass);
    EXPECT_EQ(v[2].note, "judged by varn-report on the system's own run");
    // b: month 1 does not run (NaN), 3 K passes; no extraction well to judge.
    EXPECT_EQ(*v[3].value, 3.0);
    EXPECT_EQ(v[3].worst_month, 2);
    EXPECT_TRUE(v[3].pass);
    EXPECT_FALSE(v[4].value.has_value());
    EXPECT_EQ(v[4].note, "the system has no extraction well");
    const std::string csv = area::verdicts_csv(v);
    EXPECT_NE(csv.find("a,max_extraction_change_K,1,-1.25,2,fail\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("b,max_extraction_change_K,1,,,not judged: the system has no extraction well\n"),
              std::string::npos)
        << csv;
}

}  // namespace
