/*
 * Pins down the scalar helpers where plain arithmetic leaves a choice: exact halves, ratios
 * outside int, NaN operands, signed zeros and arrays counted from one. The tests share no state.
 */
#include "numerics/scalar.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

TEST(round_ratio, rounds_to_nearest_and_exact_halves_down) {
    struct Case {
        double a, b;
        int expected;
    };
    // Halves go towards minus infinity, not towards zero: 2.5 gives 2, while -2.5 gives -3.
    const std::vector<Case> cases = {
        {5, 2, 2},     {7, 2, 3},     {-5, 2, -3},   {3.4, 0.5, 7}, {4.2, 0.5, 8},
        {0.2, 0.5, 0}, {2.0, 3.0, 1}, {-4.4, 1, -4}, {6.8, 1, 7},   {176, 20, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(round_ratio(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(round_ratio, ratios_beyond_the_int_range_saturate_and_undefined_gives_zero) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(round_ratio(1e300, 1e-10), INT_MAX);
    EXPECT_EQ(round_ratio(-1e300, 1e-10), INT_MIN);
    EXPECT_EQ(round_ratio(1, 0), INT_MAX);
    EXPECT_EQ(round_ratio(-inf, 1), INT_MIN);
    EXPECT_EQ(round_ratio(0, 0), 0);
    EXPECT_EQ(round_ratio(2147483646.4, 1), 2147483646);
    // Still in range: the nearest integer is INT_MIN itself, so this limit is reached by rounding.
    EXPECT_EQ(round_ratio(-2147483647.6, 1), -2147483648);
}

TEST(max2_min2, second_argument_wins_ties_and_failed_comparisons) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(max2(2, 1), 2);
    EXPECT_EQ(min2(2, 1), 1);
    EXPECT_EQ(max2(1, 1), 1);
    // Comparisons with NaN are false, so a NaN survives only as the second argument.
    EXPECT_EQ(max2(nan, 1), 1);
    EXPECT_TRUE(std::isnan(max2(1, nan)));
    EXPECT_EQ(min2(nan, 1), 1);
    EXPECT_TRUE(std::isnan(min2(1, nan)));
    // Ties return the second argument: visible with signed zeros.
    EXPECT_TRUE(std::signbit(max2(0.0, -0.0)));
    EXPECT_TRUE(std::signbit(min2(0.0, -0.0)));
}

TEST(vec_mean, averages_entries_one_to_n_and_ignores_entry_zero) {
    const double v[] = {100, 1, 2};
    EXPECT_EQ(vec_mean(2, v), 1.5);
    const double w[] = {0, 0.1, 0.2, 0.3};
    // Floating-point addition is not associative; exact equality therefore also fixes the summing
    // order, from entry 1 upwards.
    EXPECT_EQ(vec_mean(3, w), ((0.1 + 0.2) + 0.3) / 3);
}

TEST(sign_of, is_zero_only_for_zero_and_negative_for_nan) {
    EXPECT_EQ(sign_of(2.5), 1);
    EXPECT_EQ(sign_of(0.0), 0);
    EXPECT_EQ(sign_of(-0.5), -1);
    // NaN is neither above nor equal to zero, yet callers get -1, as for negatives.
    EXPECT_EQ(sign_of(std::numeric_limits<double>::quiet_NaN()), -1);
}
