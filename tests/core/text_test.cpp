#include "core/text.hpp"

#include <gtest/gtest.h>

TEST(escape_xml, replaces_the_five_markup_characters_and_keeps_the_rest) {
    EXPECT_EQ(escape_xml("a<b & c>\"d\" 'e'"), "a&lt;b &amp; c&gt;&quot;d&quot; &#39;e&#39;");
    EXPECT_EQ(escape_xml("plain \xE4 text"), "plain \xE4 text");
    EXPECT_EQ(escape_xml(""), "");
}
