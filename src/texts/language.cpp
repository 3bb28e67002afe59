/*
 * Maps Language to its two-letter code and back; matching is exact, so "DE" gives nullopt.
 */
#include "texts/language.hpp"

namespace texts {

std::optional<Language> parse_language(std::string_view code) {
    if (code == "en") return Language::en;
    if (code == "de") return Language::de;
    return std::nullopt;
}

const char* language_code(Language lang) { return lang == Language::de ? "de" : "en"; }

}  // namespace texts
