#include "texts/texts.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace texts {

namespace table {

std::string format_checked(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, again);
        out.assign(buffer.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

// Which texts may be taken as they stand: those that read no argument.
constexpr bool reads_nothing(const char* fmt) {
    const Conversion c = next_conversion(fmt, 0);
    return c.reads == Reads::nothing;
}

static_assert(static_cast<int>(T::month_12) == static_cast<int>(T::month_1) + 11, "the months stand in order");

}  // namespace table

const char* text(Language lang, T id) {
    const auto i = static_cast<std::size_t>(id);
    if (i >= static_cast<std::size_t>(T::count_)) return "";
    // A text with conversions taken as it stands would show its %s to the reader.
    if (!table::reads_nothing(table::kEnglish[i])) return "";
    return lang == Language::de ? table::kGerman[i] : table::kEnglish[i];
}

std::string month_name(Language lang, int m, int months) {
    if (months == 12 && m >= 1 && m <= 12) return text(lang, static_cast<T>(static_cast<int>(T::month_1) + m - 1));
    return say<T::period_n>(lang, m);
}

}  // namespace texts
