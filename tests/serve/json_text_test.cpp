// Texts of the run files in JSON: ISO-8859-1 becomes UTF-8, UTF-8 stays, nothing can break out
// of the string.
#include <gtest/gtest.h>

#include "serve/json_text.hpp"

TEST(json_text, iso_8859_1_becomes_utf8_and_utf8_stays) {
    EXPECT_EQ(serve::to_utf8("M\xE4"
                             "chtigkeit"),
              "M\xC3\xA4"
              "chtigkeit");
    EXPECT_EQ(serve::to_utf8("M\xC3\xA4"
                             "chtigkeit"),
              "M\xC3\xA4"
              "chtigkeit");
    // An overlong form is no UTF-8: read byte by byte as ISO-8859-1.
    EXPECT_EQ(serve::to_utf8("\xC0\xAF"), "\xC3\x80\xC2\xAF");
}

TEST(json_text, strings_are_escaped) {
    EXPECT_EQ(serve::json_string("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
    EXPECT_EQ(serve::json_string("</script>"), "\"\\u003c/script>\"");
}

TEST(json_text, numbers_that_are_not_finite_are_null) {
    EXPECT_EQ(serve::json_number(0.25), "0.25");
    EXPECT_EQ(serve::json_number(1.0 / 0.0), "null");
}
