#pragma once
// The log and the result file are ISO-8859-1 text; terminals, web pages and CSV files want UTF-8.
#include <string>
#include <string_view>

// Each byte of ISO-8859-1 text as its UTF-8 character: bytes below 0x80 stay as they are, the
// others become two bytes.
inline std::string latin1_to_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
