/*
 * Turns texts and numbers into JSON values. json_string first passes its text through to_utf8,
 * which settles the encoding, and then escapes the result byte by byte; json_number stands alone.
 */
#include "serve/json_text.hpp"

#include <cmath>
#include <cstdio>

#include "core/text.hpp"

namespace serve {

namespace {

// Length of the UTF-8 sequence starting at i, or 0 when it is not a valid one.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    // Bytes are read as unsigned so that the comparisons hold where char is signed. The index i
    // must lie inside the text.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned int code = 0;
    if ((c & 0xE0) == 0xC0)
        n = 2, code = c & 0x1Fu;
    else if ((c & 0xF0) == 0xE0)
        n = 3, code = c & 0x0Fu;
    else if ((c & 0xF8) == 0xF0)
        n = 4, code = c & 0x07u;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // The bytes C3 A4 give (0x03 << 6) | 0x24 = 0xE4, the letter "ä".
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
    const unsigned int smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, below the 0x80 at which two-byte forms begin, and is refused.
    if (code < smallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

// The choice is made for the whole text: one invalid sequence makes all of it count as ISO-8859-1.
std::string to_utf8(std::string_view text) { return valid_utf8(text) ? std::string(text) : latin1_to_utf8(text); }

std::string json_string(std::string_view text) {
    const std::string utf8 = to_utf8(text);
    std::string out = "\"";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Bytes from 0x80 up belong to UTF-8 sequences and pass through unchanged.
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else if (ch == '<') {
                    // Keeps "</script>" in a value from closing a script element it is put into.
                    out += "\\u003c";
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string json_number(double value) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) return "null";
    char buf[40];
    // Ten significant digits are kept: 1/3 becomes 0.3333333333.
    std::snprintf(buf, sizeof buf, "%.10g", value);
    return buf;
}

}  // namespace serve
