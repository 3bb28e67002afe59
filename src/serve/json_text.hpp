#pragma once
// Small pieces of JSON for the web page's interface: strings quoted and escaped, texts of the
// run files (ISO-8859-1, or UTF-8 where a person wrote them) turned into UTF-8, numbers written
// so that a browser reads them back.
#include <string>
#include <string_view>

namespace serve {

// The text as UTF-8: kept when it is valid UTF-8, else read as ISO-8859-1 (the programs' own
// encoding, where "ä" is the byte 0xE4).
std::string to_utf8(std::string_view text);

// The text as a quoted JSON string (UTF-8, control characters escaped).
std::string json_string(std::string_view text);

// A number for JSON; null for one that is not finite.
std::string json_number(double value);

}  // namespace serve
