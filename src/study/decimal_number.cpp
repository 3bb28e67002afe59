/*
 * Checks and converts numbers given as text, and splits comma lists. parse_number lets
 * decimal_number judge the spelling first, because strtod alone accepts more forms, and then
 * checks the range.
 */
#include "study/decimal_number.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace study {

bool decimal_number(const std::string& text) {
    // [+-] digits [. digits] [(e|E) [+-] digits], with at least one digit before the exponent:
    // what the parameter file holds, so that no hexadecimal, inf or nan reaches a case file.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." is
    // refused.
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

bool parse_number(const std::string& text, double& v) {
    if (!decimal_number(text)) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would refuse a good
    // number. "1e999" has a valid spelling and fails only here, with v already overwritten.
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno != ERANGE && std::isfinite(v);
}

std::vector<std::string> split_commas(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // Empty items are kept and blanks are not trimmed: "a,,b" gives three items, and an empty
        // list gives one empty item.
        items.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

}  // namespace study
