// The parameter file as text: value lines found as the reader finds them, values replaced in
// place with their comments kept.
#include <gtest/gtest.h>

#include "study/parameter_file.hpp"
#include "support/files.hpp"

namespace {

using study::apply_settings;
using study::ParameterText;

const std::string kBase = std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt";

ParameterText parsed(const std::string& text) {
    ParameterText p;
    std::string why;
    // ASSERT_TRUE would not compile in a function that returns a value, so a failed parse is
    // recorded and the test goes on with whatever p holds.
    EXPECT_TRUE(study::parse_parameter_text(text, p, why)) << why;
    return p;
}

// Index counts all lines of the text, not only value lines. A value_line of the base fits the
// changed text because replacing values adds and removes no line. The result includes its line
// end.
std::string line(const std::string& text, std::size_t index) {
    ParameterText p;
    std::string why;
    study::parse_parameter_text(text, p, why);
    return p.lines.at(index);
}

}  // namespace

TEST(parameter_file, a_value_keeps_its_comment_in_the_same_column) {
    const ParameterText base = parsed(testsupport::read_file(kBase));
    const std::string text = apply_settings(base, {{"kf", "0.0015"}, {"j", "2e-3"}, {"year", "123456789012345"}});
    // The comment starts at column 12: six characters and six blanks here, four and eight for j.
    EXPECT_EQ(line(text, base.value_line[16]), "0.0015      kf\n");
    EXPECT_EQ(line(text, base.value_line[17]), "2e-3        j\n");
    // A value longer than the gap keeps one blank before the comment.
    EXPECT_EQ(line(text, base.value_line[0]), "123456789012345 year\n");
}

TEST(parameter_file, factors_scale_every_monthly_rate_or_temperature_change_of_the_base_file) {
    const ParameterText base = parsed(testsupport::read_file(kBase));
    const std::string text = apply_settings(base, {{"rate_factor", "2.5"}, {"temperature_factor", "-1"}});
    // 0.0002 * 2.5; a month at rest stays a plain 0.
    EXPECT_EQ(line(text, base.value_line[21]), "0.0005      QB\n");
    EXPECT_EQ(line(text, base.value_line[24]), "0           QB\n");
    EXPECT_EQ(line(text, base.value_line[25]), "-2          TEB\n");
    EXPECT_EQ(line(text, base.value_line[29]), "4           T_BC\n");  // surface temperatures stay
}

TEST(parameter_file, empty_lines_crlf_and_words_on_value_lines_are_read_like_the_reader_does) {
    std::string text = "h1\r\nh2\r\nh3\r\nh4\r\n\r\n  1 year\r\n";
    text += "1\r\nthree steps\r\n";  // mon = 1; a word where step stands is still step's line
    for (int i = 0; i < 18; ++i) text += "0\r\n";
    text += "0.1\r\n0.2\r\n0.3\r\n";  // QB, TEB, T_BC of the single period
    for (int i = 0; i < 7; ++i) text += "0\r\n";
    text += "999\r\n";
    const ParameterText p = parsed(text);
    const std::string out = apply_settings(p, {{"step", "7"}, {"year", "3"}, {"rate_factor", "2"}});
    EXPECT_EQ(line(out, p.value_line[0]), "  3 year\r\n");
    // With no number to replace, the new value goes in front and the words stay behind it as the
    // comment.
    EXPECT_EQ(line(out, p.value_line[2]), "7 three steps\r\n");
    EXPECT_EQ(line(out, p.value_line[21]), "0.2\r\n");
    // TEB was 0.2 from the start; only QB before it was doubled, from 0.1.
    EXPECT_EQ(line(out, p.value_line[22]), "0.2\r\n");
}

TEST(parameter_file, a_file_that_varn_would_reject_is_no_base) {
    const std::string good = testsupport::read_file(kBase);
    // A word is refused for mon, though step may hold one, because mon sets how many value lines
    // must follow.
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "ends before the line of mon"},
        {good.substr(0, good.find("999")), "needs 41 value lines"},
        {good.substr(0, good.find("999")) + "998\n", "does not hold the marker"},
        {"a\nb\nc\nd\n2 year\nfour mon\n", "does not give mon"},
        {"a\nb\nc\nd\n2 year\n0 mon\n", "does not give mon"},
    };
    for (const auto& c : cases) {
        ParameterText p;
        std::string why;
        EXPECT_FALSE(study::parse_parameter_text(c.text, p, why)) << c.why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(parameter_file, names_are_the_values_of_the_file_but_mon_and_the_two_factors) {
    for (const char* n : {"year", "kf", "j", "H", "A", "ne", "nst", "lamb_H", "cvs", "alfa", "DT_MAX", "rate_factor",
                          "temperature_factor"})
        EXPECT_TRUE(study::find_varied_name(n)) << n;
    // The monthly values are reached only through the factors, and KF shows that case counts.
    for (const char* n : {"mon", "QB", "TEB", "T_BC", "KF", "", "end"}) EXPECT_FALSE(study::find_varied_name(n)) << n;
    EXPECT_TRUE(study::find_varied_name("VBY")->integer);
    EXPECT_FALSE(study::find_varied_name("kf")->integer);
}
