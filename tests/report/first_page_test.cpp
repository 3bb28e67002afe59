// The first page: the header lines, the permit figure and the warnings.
#include <gtest/gtest.h>

#include "report/first_page.hpp"
#include "support/files.hpp"

TEST(header_lines, keeps_utf8_and_converts_latin1) {
    const auto lines = permit::header_lines("Brunnen M\xC3\xBCller\r\nBrunnen M\xFCller\n\nline 4\n2 year\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Brunnen M\u00FCller");
    EXPECT_EQ(lines[1], "Brunnen M\u00FCller");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "line 4");
}

TEST(ascii_html, escapes_markup_and_writes_every_other_character_as_a_reference) {
    EXPECT_EQ(ascii_html("<b>M\u00FCller & S\u00F6hne</b> \u20AC"),
              "&lt;b&gt;M&#252;ller &amp; S&#246;hne&lt;/b&gt; &#8364;");
    EXPECT_EQ(ascii_html("bad \xC3"), "bad &#65533;");
}

TEST(month_name, names_months_of_a_twelve_period_year_only) {
    EXPECT_EQ(report::month_name(1, 12), "January");
    EXPECT_EQ(report::month_name(12, 12), "December");
    EXPECT_EQ(report::month_name(3, 4), "period 3");
}

TEST(title_block, shows_the_header_lines_escaped) {
    permit::RunInputs in;
    in.shown = true;
    in.header = {"Project <Nord>", "Site M\u00FCller", "", "x"};
    in.run_date = "2026-01-02 03:04 UTC";
    const std::string html = report::title_block(&in, "/runs/a");
    EXPECT_NE(html.find("<p>Project &lt;Nord&gt;</p>\n<p>Site M&#252;ller</p>\n<p>&#160;</p>"), std::string::npos);
    EXPECT_NE(html.find("2026-01-02 03:04 UTC"), std::string::npos);
    in.shown = false;
    EXPECT_EQ(report::title_block(&in, "/runs/a").find("Nord"), std::string::npos);
}

TEST(warnings_box, counts_by_kind_or_says_there_is_none) {
    EXPECT_NE(report::warnings_box(report::parse_log_echo("\n3 year   1")).find("holds no warning"), std::string::npos);
    const std::string html = report::warnings_box(
        report::parse_log_echo("\n1 Fehler in Ausgaberoutine xy Ebenen\n1 Fehler in Ausgaberoutine xy Ebenen"));
    EXPECT_NE(html.find("The log holds 2 warnings"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"num\">2</td><td><code>Fehler in Ausgaberoutine xy Ebenen</code>"),
              std::string::npos);
}
