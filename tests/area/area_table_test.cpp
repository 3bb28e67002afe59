// The table of systems: what it accepts and every row it refuses, with the line and the reason.
#include <gtest/gtest.h>

#include "area/area_table.hpp"

namespace {

const std::string kHeader = "name,input,easting,northing,extraction_easting,extraction_northing,feedback\n";

TEST(area_table, reads_the_systems_with_inputs_from_the_tables_folder) {
    std::vector<area::System> s;
    std::string error;
    // Row a ends in a carriage return and row b does not; the return must be dropped, or the last
    // field of a would not read as none. The relative input is joined to the folder of the table
    // path, while the absolute one stays as it is.
    ASSERT_TRUE(area::read_area_table(kHeader + "a,in/a.txt,100,200,,,none\r\nb,/abs/b.txt,500,200,480,201,spread\n",
                                      "/data/site/AREA.csv", s, error))
        << error;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].input, "/data/site/in/a.txt");
    EXPECT_FALSE(s[0].has_extraction());
    EXPECT_EQ(s[0].feedback, area::Feedback::none);
    EXPECT_EQ(s[1].input, "/abs/b.txt");
    EXPECT_EQ(*s[1].extraction_east, 480.0);
    EXPECT_EQ(s[1].feedback, area::Feedback::spread);
    EXPECT_EQ(s[1].line, 3);
}

TEST(area_table, columns_may_stand_in_any_order_and_the_optional_ones_may_be_missing) {
    std::vector<area::System> s;
    std::string error;
    // Easting and northing get different values, 3 and 7, so a reader that went by position
    // instead of by header name would fail here.
    ASSERT_TRUE(area::read_area_table("northing,name,easting,input\n7,x,3,x.txt\n", "A.csv", s, error)) << error;
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].name, "x");
    EXPECT_EQ(s[0].east, 3.0);
    EXPECT_EQ(s[0].north, 7.0);
}

// One table that must be refused, with the message expected for it.
struct Refusal {
    const char* table;
    const char* said;  // a part of the message after "A.csv, line N: "
    int line;
};

TEST(area_table, refuses_with_line_and_reason) {
    const std::string h = kHeader;
    // The distances follow from the coordinates. Well c at (109, 4) is 9 m and 4 m from b at (100,
    // 0), so sqrt(81 + 16) = 9.85 m; b at (53, 6) is 3 m and 6 m from the extraction well of a at
    // (50, 0), so sqrt(9 + 36) = 6.71 m. In the first of these tables the two wells of a are only
    // 5 m apart, yet the refusal names b and c. The value 1e400 is well formed but exceeds the
    // range of a double.
    const Refusal cases[] = {
        {"name,input,easting\n", "the column northing is missing", 1},
        {"name,input,easting,northing,colour\n", "unknown column \"colour\"", 1},
        {"name,input,easting,northing,extraction_easting\n", "come together", 1},
        {"name,input,easting,northing\n", "names no system", 1},
        {"name,input,easting,northing\na,a.txt,0,0\nb,b.txt,100,0\na,c.txt,200,0\n",
         "the name a is given twice (first on line 2)", 4},
        {"name,input,easting,northing\n../up,a.txt,0,0\n", "cannot name a case folder", 2},
        {"name,input,easting,northing\nall,a.txt,0,0\n", "cannot name a case folder", 2},
        {"name,input,easting,northing\na,a.txt,1e400,0\n", "easting \"1e400\" is not a finite decimal number", 2},
        {"name,input,easting,northing\na,a.txt,0,0,9\n", "the row has 5 fields", 2},
        {"name,input,easting,northing\na,,0,0\n", "names no parameter file", 2},
        {"name,input,easting,northing,extraction_easting,extraction_northing\na,a.txt,0,0,5,\n",
         "one coordinate of its extraction well", 2},
        {"name,input,easting,northing,feedback\na,a.txt,0,0,loop\n", "feedback \"loop\" is neither none nor spread", 2},
        {"name,input,easting,northing,feedback\na,a.txt,0,0,spread\n", "no extraction well for its intake", 2},
        // Wells of different systems closer than the spacing the plan cells resolve; the pair
        // of one system may stand closer (varn judges its own pair).
        {"name,input,easting,northing,extraction_easting,extraction_northing\na,a.txt,0,0,5,0\nb,b.txt,100,0,,\n"
         "c,c.txt,109,4,,\n",
         "the return well of c lies 9.85 m from the return well of b (line 3); wells of different systems must "
         "stand at least 10 m apart",
         4},
        {"name,input,easting,northing,extraction_easting,extraction_northing\na,a.txt,0,0,50,0\nb,b.txt,53,6,,\n",
         "the return well of b lies 6.71 m from the extraction well of a", 3},
    };
    // Each case gets a fresh list and message, so text left by an earlier refusal cannot satisfy a
    // later one.
    for (const Refusal& c : cases) {
        std::vector<area::System> s;
        std::string error;
        EXPECT_FALSE(area::read_area_table(c.table, "A.csv", s, error)) << c.table;
        EXPECT_NE(error.find("A.csv, line " + std::to_string(c.line) + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

TEST(area_table, a_quoted_line_break_does_not_shift_the_line_numbers) {
    std::vector<area::System> s;
    std::string error;
    EXPECT_FALSE(area::read_area_table("name,input,easting,northing\n\"a\",\"my\ninput.txt\",0,0\na,b.txt,50,0\n",
                                       "A.csv", s, error));
    EXPECT_NE(error.find("line 4: the name a is given twice (first on line 2)"), std::string::npos) << error;
}

}  // namespace
