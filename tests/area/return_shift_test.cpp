// The return temperature that follows the intake: only the monthly TEB numbers move.
#include <gtest/gtest.h>

#include "area/return_shift.hpp"
#include "study/parameter_file.hpp"
#include "support/files.hpp"

namespace {

TEST(return_shift, moves_each_months_teb_and_keeps_every_other_byte) {
    const std::string base = testsupport::read_file(std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt");
    // The four shifts are paired with the file's four TEB lines in order and added, so TEB 5 with
    // shift -1.25 becomes 3.75.
    const std::string shifted = area::shifted_input(base, {0.5, -1.25, 0.0, 3.0});
    study::ParameterText a, b;
    std::string why;
    ASSERT_TRUE(study::parse_parameter_text(base, a, why)) << why;
    ASSERT_TRUE(study::parse_parameter_text(shifted, b, why)) << why;
    // The line counts must agree first, because the loop below reads both files with one index.
    ASSERT_EQ(a.lines.size(), b.lines.size());
    const std::vector<std::size_t> teb = study::lines_of(a, "temperature_factor");
    ASSERT_EQ(teb.size(), 4u);
    const double expected[] = {2.5, 3.75, 6.0, 3.0};  // the file's TEB 2, 5, 6, 0 moved
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        // The position of line i within the TEB lines selects its expected number; a line not
        // found there must be equal byte for byte.
        const auto at = std::find(teb.begin(), teb.end(), i);
        if (at == teb.end()) {
            EXPECT_EQ(a.lines[i], b.lines[i]) << "line " << i;
            continue;
        }
        // strtod reads the leading number and stops at the text after it, so the comment on the
        // line does no harm.
        EXPECT_DOUBLE_EQ(std::strtod(b.lines[i].c_str(), nullptr), expected[at - teb.begin()]);
        // The comment after the number stays.
        EXPECT_EQ(a.lines[i].substr(a.lines[i].find("TEB")), b.lines[i].substr(b.lines[i].find("TEB")));
    }
}

TEST(return_shift, leaves_a_text_that_is_no_parameter_file_as_it_is) {
    EXPECT_EQ(area::shifted_input("not a parameter file\n", {1.0}), "not a parameter file\n");
}

}  // namespace
