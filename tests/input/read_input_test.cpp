#include "input/read_input.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/constants.hpp"
#include "input/input_fixture.hpp"
#include "support/log_banner.hpp"

using namespace inputtest;

namespace {

// Compared with the whole log, not searched for in it, so a second entry or an echo of values
// before the error would fail the test too.
const std::string kEndMarkerError = "\n0 ERROR Eingabefehler in varn_input.txt - File ende 999 nicht erreicht\n";

std::string not_finite_error(int line) {
    return "\n0 ERROR Eingabefehler in varn_input.txt - Zeile " + std::to_string(line) +
           ": Wert ist keine endliche Zahl\n";
}

std::string int_range_error(int line) {
    // The literal is cut after \xDF because a hex escape takes in all hex digits that follow it,
    // and the next letter, e, is one. The messages further down are cut after \xB0 and \xFC for
    // the same reason.
    return "\n0 ERROR Eingabefehler in varn_input.txt - Zeile " + std::to_string(line) +
           ": Ganzzahl au\xDF"
           "erhalb des Wertebereichs\n";
}

// A parameter file with four periods: flow rates 1..4 l/s, temperature changes -1..-4 K and
// surface temperatures 0, 5, 10, 15 degrees C.
std::string four_period_file() {
    const std::vector<std::string> base = split_lines(base_file());
    // 25 lines of the base file come before the monthly values and 8 after them. With three blocks
    // of 4 values in between, the result has 25 + 12 + 8 = 45 lines.
    std::vector<std::string> lines(base.begin(), base.begin() + 25);
    lines[5] = "4         mon";
    for (const char* v : {"1e-3", "2e-3", "3e-3", "4e-3"}) lines.push_back(v);
    for (const char* v : {"-1", "-2", "-3", "-4"}) lines.push_back(v);
    for (const char* v : {"0", "5", "10", "15"}) lines.push_back(v);
    lines.insert(lines.end(), base.end() - 8, base.end());
    return join_lines(lines);
}

}  // namespace

TEST(read_input, missing_file_leaves_the_banner_and_one_error_entry) {
    LoggedGw run;
    write_log_banner(run.gw);
    // Calls read_input directly, because run.read() would first create the file. The banner is
    // already in the log, so the comparison below also shows that the error entry is appended to
    // it.
    EXPECT_EQ(read_input(run.gw, run.gw, run.gw, run.gw.opt, (run.dir / "nowhere.txt").c_str()), 1);
    EXPECT_NE(run.gw.log, nullptr);
    EXPECT_EQ(run.log(), std::string(testsupport::kLogBanner) + "\n0    CANNOT OPEN INPUT FILE  \n");
}

TEST(read_input, base_file_fills_every_member_and_leaves_the_log_open) {
    LoggedGw run;
    ASSERT_EQ(run.read(base_file()), 0);
    const Gw& gw = run.gw;
    EXPECT_NE(gw.log, nullptr);
    EXPECT_EQ(gw.year, 10);
    EXPECT_EQ(gw.mon, 12);
    EXPECT_EQ(gw.BCST, 0);
    EXPECT_EQ(gw.ne, 0.2);
    EXPECT_EQ(gw.cvs, 2.0e6);
    EXPECT_EQ(gw.cvw, 4.18e6);
    EXPECT_EQ(gw.lamb_H, 2.5);
    EXPECT_EQ(gw.lamb_W, 0.6);
    EXPECT_EQ(gw.nst, 10.0);
    EXPECT_EQ(gw.VBY, 1);
    EXPECT_EQ(gw.ACCUR, 0.01);
    EXPECT_EQ(gw.DT_INIT, 0.1);
    EXPECT_EQ(gw.DT_MIN, 0.001);
    EXPECT_EQ(gw.DT_MAX, 86400.0);
    // Twelve periods need 13 entries, as they are numbered from 1 and entry 0 repeats the last
    // one. ASSERT ends the test here if a size is wrong, before the indexing below could leave the
    // vector.
    ASSERT_EQ(gw.QB.size(), 13u);
    ASSERT_EQ(gw.TEB.size(), 13u);
    ASSERT_EQ(gw.T_BC.size(), 13u);
    EXPECT_EQ(gw.QB[1], 8e-4);
    EXPECT_EQ(gw.TEB[7], -4.0);
    EXPECT_EQ(gw.T_BC[12], 10.0);
    // The exact comparison needs the same formula in the same order of operations as the code
    // under test; the value is 0.2 · 4.18e6 + 0.8 · 2.0e6 = 2.436e6.
    EXPECT_EQ(gw.cv, 0.2 * 4.18e6 + (1 - 0.2) * 2.0e6);
    // One degree in radians, with pi cut to 13 decimals. Pi in full double precision gives a
    // different quotient and would fail the exact comparison.
    EXPECT_EQ(gw.alfa, 3.1415926535898 / 180);
}

TEST(read_input, four_periods_give_means_and_entry_zero_from_the_last_period) {
    LoggedGw run;
    ASSERT_EQ(run.read(four_period_file()), 0);
    const Gw& gw = run.gw;
    EXPECT_EQ(gw.mon, 4);
    // The mean of the four periods is (0 + 5 + 10 + 15) / 4 = 7.5, and for the temperature changes
    // below (-1 - 2 - 3 - 4) / 4 = -2.5. Entry 0 must not be counted in either.
    EXPECT_EQ(gw.T_BCm, 7.5);
    EXPECT_EQ(gw.T_BC_now, 7.5);
    EXPECT_EQ(gw.T_BC[0], 15.0);
    EXPECT_EQ(gw.QB[0], 4e-3);
    EXPECT_EQ(gw.TEB[0], -4.0);
    EXPECT_EQ(gw.TEBm, -2.5);
    // Floating-point sums depend on their order, so the expected value adds from period 1 upwards.
    // Summing in another order may change the last bit and fail the exact comparison.
    EXPECT_EQ(gw.QBmean, (((1e-3 + 2e-3) + 3e-3) + 4e-3) / 4);
    EXPECT_EQ(gw.DT_MAX, 86400.0);
}

TEST(read_input, fixed_site_values_replace_whatever_the_file_gives) {
    // lamb_A, alfa, H, A, kf and j on lines 14, 17, 18, 19, 21 and 22.
    std::string odd = base_file();
    // Each value differs from the fixed one, such as 45 degrees against 1, so a file value that
    // got through would show in its field.
    const std::vector<std::pair<int, const char*>> edits = {{14, "9.9"}, {17, "45"},  {18, "7"},
                                                            {19, "1.2"}, {21, "0.5"}, {22, "0.02"}};
    for (const auto& [line, value] : edits) odd = with_line(odd, line, value);

    LoggedGw run;
    ASSERT_EQ(run.read(odd), 0);
    EXPECT_EQ(run.gw.lamb_A, 0.5);
    EXPECT_EQ(run.gw.alfa, 3.1415926535898 / 180);
    EXPECT_EQ(run.gw.H, 4.2);
    EXPECT_EQ(run.gw.A, 3.4);
    EXPECT_EQ(run.gw.kf, 0.00082);
    EXPECT_EQ(run.gw.j, 0.0037);
    // Equal logs show that the replaced values reach neither the echo nor the results derived from
    // them.
    EXPECT_EQ(run.log(), read_outcome(base_file()).log);
}

TEST(read_input, partially_penetrating_well_screens_its_filter_length) {
    std::string partial = with_line(base_file(), 23, "2");
    partial = with_line(partial, 25, "1.6");
    LoggedGw run;
    ASSERT_EQ(run.read(with_line(partial, 18, "9")), 0);
    EXPECT_EQ(run.gw.H, 1.6);
    EXPECT_EQ(run.log(), read_outcome(partial).log);
}

TEST(read_input, layout_variants_read_like_the_base_file) {
    const std::string base = base_file();
    const Outcome expected = read_outcome(base);
    ASSERT_EQ(expected.code, 0);

    std::string bare;  // numbers without comments
    // Without a space find() returns npos, and substr() then keeps the whole line.
    for (const std::string& line : split_lines(base)) bare += line.substr(0, line.find(' ')) + "\n";
    std::string spaced = with_inserted(base, 5, "");  // empty and blank lines, indented numbers
    spaced = with_inserted(spaced, 12, " \t ");
    spaced = with_line(spaced, 35, "\t   8e-4  indented flow rate");
    std::string long_lines = with_line(base, 2, std::string(500, 'h'));
    long_lines = with_line(long_lines, 11, "0.2 " + std::string(1000, 'c'));
    // The 9.9 starts after 4 + 199 = 203 bytes. A reader that took lines in pieces of 200 bytes
    // would meet it in the second piece and take it for a value of its own.
    long_lines = with_line(long_lines, 30, "8e-4" + std::string(199, ' ') + "9.9");
    const std::string words = with_line(with_line(base, 7, "auto"), 62, "automatic spacing");

    const std::vector<std::pair<const char*, std::string>> variants = {
        {"no comments", bare},
        {"empty and blank lines, indented numbers", spaced},
        {"lines longer than 200 bytes", long_lines},
        {"CRLF line ends", to_crlf(base)},
        {"CRLF and long lines", to_crlf(long_lines)},
        {"lines after the end marker", base + "1\n2\nanything\n"},
        {"last line without a line feed", base.substr(0, base.size() - 1)},
        {"words where 0 asks for the automatic choice", words},
    };
    for (const auto& [name, content] : variants) {
        const Outcome got = read_outcome(content);
        EXPECT_EQ(got.code, 0) << name;
        // The log echoes input values and results derived from them, so an equal log stands in for
        // comparing the fields one by one.
        EXPECT_EQ(got.log, expected.log) << name;
    }
}

TEST(read_input, word_instead_of_a_number_leaves_zero_and_keeps_later_values_in_step) {
    LoggedGw run;
    ASSERT_EQ(run.read(with_line(base_file(), 28, "idle in March")), 0);
    const Gw& gw = run.gw;
    EXPECT_EQ(gw.QB[3], 0.0);
    EXPECT_EQ(gw.QB[4], 8e-4);
    EXPECT_EQ(gw.TEB[1], -4.0);
    EXPECT_EQ(gw.T_BC[1], 10.0);
    EXPECT_EQ(gw.DT_MAX, 86400.0);
}

TEST(read_input, misplaced_or_missing_lines_fail_at_the_end_marker) {
    const std::string base = base_file();
    // A surplus line, even one with only a comment, counts as a value and pushes the 999 past the
    // place where it is expected; a missing line pulls it forward into a value. Both must end in
    // the same entry.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"comment-only line between values", with_inserted(base, 30, "QB for the second half of the year:")},
        {"one monthly line missing", without_line(base, 45)},
        {"one value line too many", with_inserted(base, 45, "-4")},
        // Lines of each kind of value missing or doubled: every later value moves on by one.
        {"integer line missing (step)", without_line(base, 7)},
        {"long line missing (VBY)", without_line(base, 23)},
        {"real line missing (ne)", without_line(base, 11)},
        {"integer line doubled (step)", with_inserted(base, 7, "2")},
        {"long line doubled (VBY)", with_inserted(base, 23, "1")},
        {"real line doubled (ne)", with_inserted(base, 11, "0.2")},
        {"end marker line missing", without_line(base, 69)},
        {"end marker 998", with_line(base, 69, "998")},
        {"end marker a word", with_line(base, 69, "end")},
        {"file ends after line 40", join_lines([&] {
             std::vector<std::string> l = split_lines(base);
             l.resize(40);
             return l;
         }())},
        {"empty file", ""},
        // A missing flow-rate line shifts the first temperature change (-4 K) into the last flow
        // rate: the end marker is named, not the negative rate it would make.
        {"flow-rate line missing", without_line(base, 30)},
        {"more periods than the file holds", with_line(base, 6, "2000000000")},
    };
    for (const auto& [name, content] : cases) {
        for (const std::string& text : {content, to_crlf(content)}) {
            LoggedGw run;
            EXPECT_EQ(run.read(text), 1) << name;
            EXPECT_NE(run.gw.log, nullptr) << name;
            EXPECT_EQ(run.log(), kEndMarkerError) << name;
        }
    }
}

TEST(read_input, refused_values_name_their_physical_line) {
    const std::string base = base_file();
    // Shared by "0" and "twelve", since a word is read as 0 and then fails the same lower limit.
    const std::string mon_zero =
        "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 6: mon = 0 muss mindestens 1 sein\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {with_line(base, 11, "nan"), not_finite_error(11)},
        {with_line(base, 11, "inf porosity"), not_finite_error(11)},
        {with_line(base, 12, "-Infinity"), not_finite_error(12)},
        {with_line(base, 30, "1e999"), not_finite_error(30)},
        {with_line(base, 61, "-1e400"), not_finite_error(61)},
        {with_line(base, 68, "NaN"), not_finite_error(68)},
        // Empty lines and long lines before the value count as the lines they are.
        {with_inserted(with_inserted(with_line(with_line(base, 11, "nan"), 3, std::string(300, 'x')), 9, ""), 5, ""),
         not_finite_error(13)},
        {with_line(base, 5, "99999999999"), int_range_error(5)},
        {with_line(base, 5, "-2147483649"), int_range_error(5)},
        {with_line(base, 10, "2147483648"), int_range_error(10)},
        {with_line(base, 23, "3000000000"), int_range_error(23)},
        {with_line(base, 69, "99999999999999999999999"), int_range_error(69)},
        {with_line(base, 6, "0"), mon_zero},
        {with_line(base, 6, "twelve"), mon_zero},
        {with_line(base, 6, "-3"),
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 6: mon = -3 muss mindestens 1 sein\n"},
        // Values that no site can have, judged once the whole file has been read.
        {with_line(base, 27, "-8e-4"),
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 27: QB[2] = -0.0008 darf nicht negativ sein\n"},
        {with_inserted(with_line(base, 37, "-1e-3"), 30, ""),
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 38: QB[12] = -0.001 darf nicht negativ sein\n"},
        {with_line(base, 45, "1e300"),
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 45: TEB[8] = 1e+300 - Betrag gr\xF6\xDF"
         "er als 100 K\n"},
        {with_line(base, 61, "-1e6"),
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 61: T_BC[12] = -1e+06 unter dem absoluten Nullpunkt "
         "-273.15 \xB0"
         "C\n"},
        {with_line(base, 61, "1e10"),
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 61: T_BC[12] = 1e+10 \xFC"
         "ber dem Siedepunkt des Wassers "
         "100 \xB0"
         "C\n"},
        {with_line(base, 62, "1e300"),
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 62: Gdx = 1e+300 gr\xF6\xDF"
         "er als die l\xE4ngste "
         "m\xF6gliche Anomalie 10000 m\n"},
    };
    for (const auto& [content, message] : cases) {
        // The carriage returns must change neither the line number nor the message.
        for (const std::string& text : {content, to_crlf(content)}) {
            LoggedGw run;
            EXPECT_EQ(run.read(text), 1) << message;
            EXPECT_NE(run.gw.log, nullptr) << message;
            EXPECT_EQ(run.log(), message);
        }
    }
}

TEST(read_input, integers_at_the_ends_of_the_int_range_are_read) {
    LoggedGw run;
    ASSERT_EQ(run.read(with_line(base_file(), 10, "-2147483648")), 0);
    EXPECT_EQ(run.gw.BCST, INT_MIN);
    LoggedGw top;
    ASSERT_EQ(top.read(with_line(base_file(), 10, "2147483647")), 0);
    EXPECT_EQ(top.gw.BCST, INT_MAX);
}

TEST(read_input, number_ends_where_the_comment_begins) {
    std::string text = with_line(base_file(), 5, "12.9years");  // an integer stops at the point
    // The p cannot continue a number, so 0.25 is kept. An e directly after the digits could begin
    // an exponent.
    text = with_line(text, 11, "0.25porosity");
    text = with_line(text, 12, "+2.1E6");
    LoggedGw run;
    ASSERT_EQ(run.read(text), 0);
    EXPECT_EQ(run.gw.year, 12);
    EXPECT_EQ(run.gw.ne, 0.25);
    EXPECT_EQ(run.gw.cvs, 2.1e6);
}

TEST(read_input, bundled_example_reads_without_error_or_warning) {
    LoggedGw run;
    ASSERT_EQ(run.read(testsupport::read_file(VARN_EXAMPLES "/varn_input.txt")), 0);
    EXPECT_EQ(run.gw.mon, 12);
    EXPECT_EQ(run.gw.QB[7], 0.0);  // no heating in July
    const std::string log = run.log();
    // A log entry starts with a line feed and its level digit, 0 being an error. The search for
    // level 4 below shows that the run got as far as its computed results, so the absence of
    // errors is not due to an empty log.
    EXPECT_EQ(log.find("\n0 "), std::string::npos);
    EXPECT_EQ(log.find("\n1 "), std::string::npos);
    EXPECT_NE(log.find("\n4 Berechnung Ingerle:"), std::string::npos);
}
