#include "core/text.hpp"

#include <gtest/gtest.h>

TEST(escape_xml, replaces_the_five_markup_characters_and_keeps_the_rest) {
    EXPECT_EQ(escape_xml("a<b & c>\"d\" 'e'"), "a&lt;b &amp; c&gt;&quot;d&quot; &#39;e&#39;");
    EXPECT_EQ(escape_xml("plain \xE4 text"), "plain \xE4 text");
    EXPECT_EQ(escape_xml(""), "");
}

TEST(finite_number, reads_one_whole_finite_number_with_blanks_around_it) {
    const struct {
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {" 12.5\t", true, 12.5}, {"-3e2\r", true, -300.0}, {"0", true, 0.0},
        {"", false, 0}, {"  ", false, 0}, {"12,5", false, 0}, {"1 2", false, 0}, {"12m", false, 0},
        {"inf", false, 0}, {"nan", false, 0}, {"1e400", false, 0}, {"0x14", false, 0},
    };
    for (const auto& c : cases) {
        double v = -1.0;
        EXPECT_EQ(finite_number(c.text, v), c.read) << '"' << c.text << '"';
        if (c.read) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(trim_blanks(" \t a b \r"), "a b");
    EXPECT_EQ(trim_blanks(" \t\r"), "");
}
