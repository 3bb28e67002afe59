// Comma-separated values as RFC 4180 writes them.
#include <gtest/gtest.h>

#include "study/csv.hpp"

TEST(csv, fields_with_commas_quotes_or_line_breaks_are_quoted_and_read_back) {
    const std::vector<std::string> fields{"plain", "a,b", "say \"hi\"", "two\nlines", "", "0 ERROR Eingabefehler"};
    const std::string row = study::csv_row(fields);
    EXPECT_EQ(row, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",,0 ERROR Eingabefehler\n");
    EXPECT_EQ(study::csv_row({"a", "b"}, "\r\n"), "a,b\r\n");
    const auto back = study::parse_csv(row + study::csv_row({"x", "y"}));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], fields);
    EXPECT_EQ(back[1], (std::vector<std::string>{"x", "y"}));
}
