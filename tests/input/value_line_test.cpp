/*
 * Checks how the text at the start of a value line is judged, first by classify_value_line alone
 * and then through check_value_line, which turns the verdict into a message. By default a doubtful
 * item gives a warning on standard error, code 0 and an untouched log. With opt.strict set it
 * gives code 1 and an error entry in the log. The integer flag matters throughout, since the same
 * text can be a number on a real line and a slip on an integer line.
 */
#include "input/value_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_fixture.hpp"

using namespace inputtest;

TEST(classify_value_line, table_of_items) {
    // The length counts the leading characters that form the number, sign included, and is 0 when
    // there is none: "-1,5" gives 2 for "-1".
    struct Case {
        const char* item;
        bool integer;
        ValueText text;
        std::size_t length;
    };
    // The verdict depends on what follows the number. In "0.0O3" the letter O stops it after
    // "0.0", hence length 3. "1,000" counts as a decimal comma even on an integer line, so grouped
    // thousands are not accepted. "12." has no digit after the point and remains a plain integer,
    // while "12.5" has a fraction. "0x" without hex digits is a 0 followed by a letter, but
    // "0x1p-10" is hexadecimal over its full 7 characters.
    const std::vector<Case> cases = {
        {"0.00082", false, ValueText::number, 7},
        {"8e-4", false, ValueText::number, 4},
        {"1E+06", false, ValueText::number, 5},
        {"-4", false, ValueText::number, 2},
        {".5", false, ValueText::number, 2},
        {"12", true, ValueText::number, 2},
        {"+3", true, ValueText::number, 2},
        {"1.5.3", false, ValueText::number, 3},  // a second point is comment
        {"4.2;", false, ValueText::number, 3},   // punctuation is comment
        {"10\xB0"
         "C",
         false, ValueText::number, 2},        // a degree sign is no letter
        {"12.", true, ValueText::number, 2},  // no digit after the point
        {"5,", false, ValueText::number, 1},  // a comma without a digit after it
        {"auto", true, ValueText::no_number, 0},
        {"idle", false, ValueText::no_number, 0},
        {"-", false, ValueText::no_number, 0},
        {"+x", true, ValueText::no_number, 0},
        {",5", false, ValueText::no_number, 0},
        {"0,003", false, ValueText::decimal_comma, 1},
        {"-1,5", false, ValueText::decimal_comma, 2},
        {"1,000", true, ValueText::decimal_comma, 1},
        {"0.0O3", false, ValueText::letter_after_number, 3},
        {"0.25porosity", false, ValueText::letter_after_number, 4},
        {"1e", false, ValueText::letter_after_number, 1},     // an exponent without digits is not one
        {"1e-5x", false, ValueText::letter_after_number, 4},  // ... but a complete one is part of the number
        {"1e3", true, ValueText::letter_after_number, 1},     // an integer has no exponent
        {"0x", false, ValueText::letter_after_number, 1},
        {"12.5", true, ValueText::fraction_on_integer_line, 2},
        {"12.9years", true, ValueText::fraction_on_integer_line, 2},
        {"0x1p-10", false, ValueText::not_decimal, 7},
        {"-0X1.8P3", false, ValueText::not_decimal, 8},
        {"inf", false, ValueText::not_decimal, 3},
        {"nan", false, ValueText::not_decimal, 3},
        {"-Infinity", false, ValueText::not_decimal, 9},
    };
    for (const Case& c : cases) {
        const ValueLine v = classify_value_line(c.item, c.integer);
        EXPECT_EQ(v.text, c.text) << c.item;
        EXPECT_EQ(v.length, c.length) << c.item;
    }
}

TEST(check_value_line, warns_and_goes_on_by_default) {
    LoggedGw run;
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_value_line(run.gw, run.gw.opt, "0,003", 30, false), 0);
    EXPECT_EQ(check_value_line(run.gw, run.gw.opt, "0.003", 31, false), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "varn: warning: varn_input.txt, line 30: \"0,003\" has a decimal comma (write a decimal point); it is "
              "read as 0\n");
    EXPECT_NE(run.gw.log, nullptr);
    EXPECT_EQ(run.log(), "");
}

TEST(check_value_line, strict_input_makes_each_slip_an_input_error) {
    const std::string prefix = "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 7: ";
    // Every item is checked as an integer, which is why "1.5" is refused here although it would
    // pass on a real line.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"auto", prefix + "\"auto\" ist keine Zahl\n"},
        {"1,5", prefix + "\"1,5\" enth\xE4lt ein Dezimalkomma\n"},
        {"1O", prefix + "\"1O\" - Buchstabe direkt nach der Zahl\n"},
        {"1.5", prefix + "\"1.5\" ist keine ganze Zahl\n"},
        // A long item is shortened, control characters are shown as '?'.
        {"x\x01"
         "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy",
         prefix + "\"x?yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...\" ist keine Zahl\n"},
    };
    for (const auto& [item, entry] : cases) {
        LoggedGw run;
        run.gw.opt.strict = true;
        EXPECT_EQ(check_value_line(run.gw, run.gw.opt, item, 7, true), 1) << item;
        EXPECT_NE(run.gw.log, nullptr) << item;
        EXPECT_EQ(run.log(), entry);
    }
    // Strict mode must still accept a proper integer; without this case, a check that refused
    // everything would pass.
    LoggedGw clean;
    clean.gw.opt.strict = true;
    EXPECT_EQ(check_value_line(clean.gw, clean.gw.opt, "12", 7, true), 0);
}

// The C library reads hexadecimal reals, inf and nan; a parameter file means none of them. By
// default the run goes on with the value the library read and says so; --strict refuses it.
TEST(check_value_line, a_real_that_is_no_decimal_number_is_named_and_refused_with_strict) {
    LoggedGw run;
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_value_line(run.gw, run.gw.opt, "0x1p-10", 12, false), 0);
    // The value named is the one the library read: 0x1p-10 is 2 to the power -10, or 1/1024 =
    // 0.0009765625.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "varn: warning: varn_input.txt, line 12: \"0x1p-10\" is not a decimal number (write it with digits, a "
              "point and an exponent); it is read as 0.0009765625\n");
    EXPECT_EQ(run.log(), "");
    // A separate record gives this call a log of its own, because log() has already closed the
    // first one.
    LoggedGw strict;
    strict.gw.opt.strict = true;
    EXPECT_EQ(check_value_line(strict.gw, strict.gw.opt, "0x1p-10", 12, false), 1);
    EXPECT_EQ(strict.log(),
              "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 12: \"0x1p-10\" ist keine Dezimalzahl\n");
}
