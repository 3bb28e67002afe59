/*
 * Checks that texts come out right in German and English, and that the format checker accepts only
 * matching conversions. say takes its text as a template argument and text takes it at run time.
 * The checker runs both ways too: a failed static_assert here stops the build, while a failed case
 * in the table fails one test.
 */
#include "texts/texts.hpp"

#include <gtest/gtest.h>

#include <string>

using texts::Language;
using texts::T;

TEST(texts, say_formats_the_text_of_the_language_and_the_page_form_stays_ascii) {
    EXPECT_EQ(texts::say<T::page_n_of_m>(Language::en, 2, 6), "page 2 of 6");
    EXPECT_EQ(texts::say<T::page_n_of_m>(Language::de, 2, 6), "Seite 2 von 6");
    EXPECT_EQ(texts::month_name(Language::de, 3, 12), "M\xC3\xA4rz");
    EXPECT_EQ(texts::month_name(Language::en, 12, 12), "December");
    // With 4 as the last argument a numbered period replaces the month name, and 5 is not capped
    // at 4.
    EXPECT_EQ(texts::month_name(Language::de, 5, 4), "Periode 5");
    // 228 is the code point of the letter whose UTF-8 bytes are C3 A4 above.
    EXPECT_EQ(texts::say_html<T::month_3>(Language::de), "M&#228;rz");
    // A text read at run time must not carry conversions a caller never fills.
    EXPECT_STREQ(texts::text(Language::de, T::period_n), "");
    EXPECT_STREQ(texts::text(Language::de, T::pass), "bestanden");
}

TEST(texts, conversions_are_compared_kind_by_kind) {
    using texts::table::same_conversions;
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"%d of %d", "%2d von %-3d", true},
        {"%.1f m", "%.2f m", true},
        {"%s: %d", "%d: %s", false},  // the order counts
        {"%d", "%ld", false},
        {"%zu", "%lu", true},
        {"100 %%", "100 %% %d", false},
        {"%*d", "%*d", false},  // a width from the arguments is refused
        {"%n", "%n", false},
        {"%s", "%s", true},
    };
    for (const auto& c : cases) EXPECT_EQ(same_conversions(c.a, c.b), c.same) << c.a << " / " << c.b;
    static_assert(texts::table::arguments_fit<int, int>("%d of %d"));
    // Refused for the kind (double for %d); the next one for the count.
    static_assert(!texts::table::arguments_fit<double, int>("%d of %d"));
    static_assert(!texts::table::arguments_fit<int>("%d of %d"));
    static_assert(texts::table::arguments_fit<std::string, double>("%s %.1f"));
}

TEST(texts, languages_are_read_by_their_codes) {
    EXPECT_EQ(texts::parse_language("de"), Language::de);
    EXPECT_EQ(texts::parse_language("en"), Language::en);
    EXPECT_FALSE(texts::parse_language("DE"));
    EXPECT_FALSE(texts::parse_language(""));
    EXPECT_STREQ(texts::language_code(Language::de), "de");
}
