/*
 * Converts and checks text on its way in and out: trimming, strict number reading, printf-style
 * appending, UTF-8 repair, and escaping for HTML, JSON, CSV and spreadsheets. The functions keep
 * no state between calls and build on each other. escape_xml repairs its text through valid_utf8
 * before it escapes, the two ASCII converters share numeric_references, and spreadsheet_text
 * relies on finite_number to tell numbers from formulas.
 */
#include "core/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

std::string trim_blanks(std::string_view s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return "";
    // The second search cannot fail, because a character to keep was found above. For " a b\r" the
    // first is at 1 and the last at 3, so 3 characters remain and the inner blank stays.
    return std::string(s.substr(a, s.find_last_not_of(" \t\r") - a + 1));
}

// from_chars ignores the locale and takes no leading plus sign, but it does accept inf and nan,
// hence the isfinite test. The pointer check refuses "12x", yet v then already holds 12, so
// callers may use v only after true.
bool finite_number(std::string_view text, double& v) {
    const std::string t = trim_blanks(text);
    if (t.empty()) return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v);
}

void append(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // n does not count the terminating zero: 511 characters still fit the buffer, 512 take the
    // longer way below.
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again for the second
    // pass.
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

std::string valid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The bounds check comes first, so a sequence cut off at the end of the text counts as
    // malformed and is not read past.
    const auto follows = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = byte(i);
        std::size_t n = 0;  // length of a well-formed sequence starting here (RFC 3629, table 3-7 of Unicode)
        if (c < 0x80) {
            n = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = follows(i + 1) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF && follows(i + 1) && follows(i + 2)) {
            const unsigned char d = byte(i + 1);
            // No overlong form (E0 below A0) and no surrogate (ED from A0).
            n = (c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) ? 0 : 3;
        } else if (c >= 0xF0 && c <= 0xF4 && follows(i + 1) && follows(i + 2) && follows(i + 3)) {
            const unsigned char d = byte(i + 1);
            // No overlong form (F0 below 90) and nothing beyond U+10FFFF (F4 from 90).
            n = (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90) ? 0 : 4;
        }
        // Only one byte is skipped, so the bytes after it are judged afresh. E2 82 followed by "A"
        // gives two replacement characters and keeps the "A".
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string escape_xml(std::string_view text) {
    // A page is UTF-8: a byte that is not part of a well-formed character (a folder name in
    // another encoding) shows as the replacement character, never raw.
    const std::string s = valid_utf8(text);
    std::string out;
    out.reserve(s.size());
    // Going byte by byte is enough, since the bytes of a multi-byte character are all 0x80 or
    // above and cannot equal a markup character.
    for (const char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// Every non-ASCII character of UTF-8 text as a numeric reference, the markup characters escaped
// or kept.
std::string numeric_references(std::string_view utf8, bool escape_markup) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (escape_markup)
                out += escape_xml(utf8.substr(i, 1));
            else
                out += utf8[i];
            ++i;
            continue;
        }
        // The leading bits of the first byte tell how many bytes follow, and its remaining bits
        // start the code. C3 A4 has one follower: 3 shifted by 6 bits plus 0x24 is 228, written as
        // "&#228;".
        const int follow = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 0;
        unsigned long code = follow == 1 ? (c & 0x1F) : follow == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = follow > 0;
        for (int k = 1; ok && k <= follow; ++k) {
            if (i + static_cast<std::size_t>(k) >= utf8.size()) {
                ok = false;
                break;
            }
            const auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            ok = (b >> 6) == 0x2;
            code = (code << 6) | (b & 0x3F);
        }
        // A byte that starts no character is shown as the replacement character.
        if (!ok) {
            out += "&#65533;";
            ++i;
            continue;
        }
        append(out, "&#%lu;", code);
        i += static_cast<std::size_t>(follow) + 1;
    }
    return out;
}

}  // namespace

std::string ascii_html(std::string_view utf8) { return numeric_references(utf8, true); }

std::string ascii_markup(std::string_view utf8) { return numeric_references(utf8, false); }

std::string escape_json(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // Control characters are tested as unsigned, because where char is signed a UTF-8 byte
            // would be negative and pass for one below 0x20.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            append(out, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

// Text without a special character comes back unchanged; a"b becomes "a""b".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string q = "\"";
    for (const char c : text) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string spreadsheet_text(const std::string& text) {
    if (text.empty() || std::string_view("=+-@\t\r").find(text[0]) == std::string_view::npos) return text;
    // A number as a spreadsheet reads it: decimal, an explicit plus sign allowed.
    const std::string digits = text[0] == '+' ? text.substr(1) : text;
    double v = 0.0;
    // finite_number trims, so the search for blanks is what keeps a tab before a number from
    // passing. "+5" is tested as "5" and stays, while "+-5" is refused by its second sign and gets
    // the apostrophe.
    if (!digits.empty() && digits[0] != '-' && digits[0] != '+' && finite_number(digits, v) &&
        digits.find_first_of(" \t\r") == std::string::npos)
        return text;
    // Negative numbers are left to this line: "-5" stays, "-5+A1" gets the apostrophe.
    if (text[0] == '-' && finite_number(text, v) && text.find_first_of(" \t\r") == std::string::npos) return text;
    return "'" + text;
}
