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

// A spreadsheet runs a cell that starts with = + - or @ as a formula: such text gets a leading
// apostrophe, while numbers, negative ones included, stay numbers.
TEST(csv, text_for_spreadsheets_never_starts_a_formula_and_numbers_stay_numbers) {
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"well\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"well\"\")\""},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"\tx", "'\tx"},
        {"-1.500000", "-1.500000"},
        {"+2.5", "+2.5"},
        {"-1e-05", "-1e-05"},
        {"neighbour's well", "neighbour's well"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(study::spreadsheet_row({c.text}), std::string(c.cell) + "\n") << c.text;
}
