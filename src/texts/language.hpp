#pragma once
// The language of the pages a person reads: the report, the study's and the design's pages and
// the permit checks' messages. The log and the result file keep their own texts in every language.
#include <optional>
#include <string_view>

namespace texts {

enum class Language { en, de };

// "en" or "de"; nothing for anything else.
std::optional<Language> parse_language(std::string_view code);

// "en" or "de", as the page's lang attribute and the site file spell it.
const char* language_code(Language lang);

}  // namespace texts
