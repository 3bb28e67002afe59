/*
 * Pins down small text helpers: escaping for markup, reading a number, trimming blanks and
 * repairing UTF-8. They are called with short literals, and the refusals matter as much as the
 * results, since a half-read number or an ill-formed byte must not get through.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

TEST(escape_xml, replaces_the_five_markup_characters_and_keeps_the_rest) {
    EXPECT_EQ(escape_xml("a<b & c>\"d\" 'e'"), "a&lt;b &amp; c&gt;&quot;d&quot; &#39;e&#39;");
    EXPECT_EQ(escape_xml("plain \xC3\xA4 text"), "plain \xC3\xA4 text");
    EXPECT_EQ(escape_xml(""), "");
}

TEST(finite_number, reads_one_whole_finite_number_with_blanks_around_it) {
    const struct {
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {" 12.5\t", true, 12.5}, {"-3e2\r", true, -300.0}, {"0", true, 0.0},    {"", false, 0},
        {"  ", false, 0},        {"12,5", false, 0},       {"1 2", false, 0},   {"12m", false, 0},
        {"inf", false, 0},       {"nan", false, 0},        {"1e400", false, 0}, {"0x14", false, 0},
    };
    for (const auto& c : cases) {
        // Starts at a value that no row expects, so a call that reports success without writing
        // its result is caught.
        double v = -1.0;
        EXPECT_EQ(finite_number(c.text, v), c.read) << '"' << c.text << '"';
        if (c.read) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(trim_blanks(" \t a b \r"), "a b");
    EXPECT_EQ(trim_blanks(" \t\r"), "");
}

// A folder named in ISO-8859-1 ("Mächtigkeit" as its byte 0xE4) must not put a byte into a
// UTF-8 page that no reader can show: every ill-formed byte becomes U+FFFD.
TEST(valid_utf8, keeps_well_formed_characters_and_replaces_every_other_byte) {
    // U+FFFD in UTF-8. It stands once for each bad byte, not once per broken character: the
    // cut-off E2 82 gives two, the overlong E0 80 AF three.
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"M\xC3\xA4"
         "chtigkeit \xE2\x82\xAC \xF0\x9F\x8C\x8A",
         "M\xC3\xA4"
         "chtigkeit \xE2\x82\xAC \xF0\x9F\x8C\x8A"},
        {"M\xE4"
         "chtigkeit",
         "M" + r + "chtigkeit"},
        {"cut \xE2\x82", "cut " + r + r},
        {"overlong \xC0\xAF \xE0\x80\xAF", "overlong " + r + r + " " + r + r + r},
        {"surrogate \xED\xA0\x80", "surrogate " + r + r + r},
        {"beyond \xF4\x90\x80\x80 \xFF", "beyond " + r + r + r + r + " " + r},
    };
    for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
    // Escaping repairs bad bytes as well, so a caller need not go through valid_utf8 first.
    EXPECT_EQ(escape_xml("<M\xE4>"), "&lt;M" + r + "&gt;");
}
