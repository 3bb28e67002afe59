#pragma once
// The texts of the pages a person reads, from one table per language (texts_en.def,
// texts_de.def). A text is named by its id; `say` formats it in the page's language:
//
//     append(html, "<h2>%s</h2>\n", texts::say_html<texts::T::heat_budget>(lang).c_str());
//     texts::say<texts::T::period_n>(lang, m);
//
// The compiler holds both tables to the same names in the same order, both languages of a text to
// the same printf conversions, and the arguments of every `say` to the text's conversions, so a
// translation can never read an argument the caller did not pass.
#include <cstddef>
#include <string>
#include <type_traits>

#include "core/text.hpp"
#include "texts/language.hpp"

namespace texts {

enum class T : int {
#define VARN_TEXT(name, text) name,
#include "texts/texts_en.def"
#undef VARN_TEXT
    count_
};

namespace table {

inline constexpr const char* kEnglish[] = {
#define VARN_TEXT(name, text) text,
#include "texts/texts_en.def"
#undef VARN_TEXT
};

inline constexpr T kGermanNames[] = {
#define VARN_TEXT(name, text) T::name,
#include "texts/texts_de.def"
#undef VARN_TEXT
};

inline constexpr const char* kGerman[] = {
#define VARN_TEXT(name, text) text,
#include "texts/texts_de.def"
#undef VARN_TEXT
};

// What one printf conversion reads from the arguments.
enum class Reads { nothing, int_, unsigned_, long_, unsigned_long, double_, c_string, bad };

// The next conversion of `fmt` from `at` on: what it reads (a '*' width or precision reads an
// int first, and counts as a conversion of its own), and where the scan goes on.
struct Conversion {
    Reads reads = Reads::nothing;
    std::size_t next = 0;
};

constexpr Conversion next_conversion(const char* fmt, std::size_t at) {
    while (fmt[at] != '\0' && fmt[at] != '%') ++at;
    if (fmt[at] == '\0') return {Reads::nothing, at};
    ++at;
    if (fmt[at] == '%') return next_conversion(fmt, at + 1);
    while (fmt[at] == '-' || fmt[at] == '+' || fmt[at] == ' ' || fmt[at] == '#' || fmt[at] == '0') ++at;
    if (fmt[at] == '*') return {Reads::bad, at};  // widths come from the text, not the caller
    while (fmt[at] >= '0' && fmt[at] <= '9') ++at;
    if (fmt[at] == '.') {
        ++at;
        if (fmt[at] == '*') return {Reads::bad, at};
        while (fmt[at] >= '0' && fmt[at] <= '9') ++at;
    }
    int longs = 0;
    bool size = false;
    while (fmt[at] == 'l' || fmt[at] == 'z') {
        if (fmt[at] == 'l') ++longs;
        if (fmt[at] == 'z') size = true;
        ++at;
    }
    const char c = fmt[at];
    const std::size_t next = c == '\0' ? at : at + 1;
    if (longs > 1 || (size && longs > 0)) return {Reads::bad, next};
    switch (c) {
        case 'd':
        case 'i':
            return {longs == 1 || size ? Reads::long_ : Reads::int_, next};
        case 'u':
        case 'x':
        case 'X':
            return {longs == 1 || size ? Reads::unsigned_long : Reads::unsigned_, next};
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return {longs == 0 && !size ? Reads::double_ : Reads::bad, next};
        case 's':
            return {longs == 0 && !size ? Reads::c_string : Reads::bad, next};
        default:
            return {Reads::bad, next};
    }
}

// Whether two texts read the same arguments in the same order.
constexpr bool same_conversions(const char* a, const char* b) {
    std::size_t i = 0, j = 0;
    for (;;) {
        const Conversion ca = next_conversion(a, i), cb = next_conversion(b, j);
        if (ca.reads != cb.reads || ca.reads == Reads::bad) return false;
        if (ca.reads == Reads::nothing) return true;
        i = ca.next;
        j = cb.next;
    }
}

constexpr bool tables_agree() {
    constexpr std::size_t n = static_cast<std::size_t>(T::count_);
    if (sizeof(kGermanNames) / sizeof(kGermanNames[0]) != n || sizeof(kGerman) / sizeof(kGerman[0]) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (kGermanNames[i] != static_cast<T>(i) || !same_conversions(kEnglish[i], kGerman[i])) return false;
    return true;
}

static_assert(tables_agree(),
              "texts_de.def must list the names of texts_en.def in the same order, each with the same printf "
              "conversions");

// What an argument of type A gives to a conversion.
template <class A>
constexpr Reads reads_of() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, int>) return Reads::int_;
    if constexpr (std::is_same_v<D, unsigned>) return Reads::unsigned_;
    if constexpr (std::is_same_v<D, long>) return Reads::long_;
    if constexpr (std::is_same_v<D, unsigned long>) return Reads::unsigned_long;
    if constexpr (std::is_same_v<D, double> || std::is_same_v<D, float>) return Reads::double_;
    if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*> || std::is_same_v<D, std::string>)
        return Reads::c_string;
    if constexpr (std::is_array_v<D> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<D>>, char>)
        return Reads::c_string;
    return Reads::bad;
}

template <class... A>
constexpr bool arguments_fit(const char* fmt) {
    const Reads given[] = {reads_of<A>()..., Reads::nothing};
    std::size_t at = 0;
    for (const Reads r : given) {
        const Conversion c = next_conversion(fmt, at);
        if (c.reads != r || r == Reads::bad) return false;
        at = c.next;
    }
    return true;
}

// printf into a string of any length; the caller has checked the arguments against the text.
std::string format_checked(const char* fmt, ...);

inline const char* pass_on(const std::string& s) { return s.c_str(); }
template <class A>
A pass_on(A a) {
    return a;
}

}  // namespace table

// The text as the table holds it, for a caller that picks the text at run time (a month, a row
// of a table walked in a loop). Only texts without conversions: the others go through `say`.
const char* text(Language lang, T id);

// The text in the page's language, formatted with the arguments (UTF-8).
template <T id, class... A>
std::string say(Language lang, const A&... args) {
    static_assert(table::arguments_fit<A...>(table::kEnglish[static_cast<std::size_t>(id)]),
                  "the arguments do not fit the text's printf conversions");
    return table::format_checked(lang == Language::de ? table::kGerman[static_cast<std::size_t>(id)]
                                                      : table::kEnglish[static_cast<std::size_t>(id)],
                                 table::pass_on(args)...);
}

// The same for a page: ASCII, the text's markup kept, every other character a numeric reference.
// Arguments are put in as they are: escape outside text (a receptor's name) before passing it.
template <T id, class... A>
std::string say_html(Language lang, const A&... args) {
    return ascii_markup(say<id>(lang, args...));
}

// "January" .. "December" when a year has 12 periods, otherwise "period m", in the language.
std::string month_name(Language lang, int m, int months);

}  // namespace texts
