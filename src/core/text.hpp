#pragma once
// Reading the run's text files: the log and the result file are ISO-8859-1 text, which
// terminals, web pages and CSV files want as UTF-8, and may have passed through an editor that
// ends lines with CR LF. Writing text for the report's and the study's pages.
#include <string>
#include <string_view>
#include <vector>

// Appends printf-formatted text to out, however long it comes out (the report's and the study's
// pages and figures are built this way).
void append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The byte-order mark that some editors put at the start of a UTF-8 text file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The text without the blanks, tabs and carriage returns at either end (a value of a
// "key = value" line, a field of a command-line option).
std::string trim_blanks(std::string_view s);

// The whole text, blanks around it allowed, read as one finite number in decimal notation;
// false for anything else (empty, trailing characters, inf, nan, out of range).
bool finite_number(std::string_view text, double& v);

// The text with every byte that does not belong to a well-formed UTF-8 character (a folder name
// in ISO-8859-1, a cut sequence, an overlong form, a surrogate) replaced by U+FFFD.
std::string valid_utf8(std::string_view s);

// Text for HTML and SVG content and attribute values: & < > " and ' become entities, and the
// text is made valid UTF-8 (valid_utf8).
std::string escape_xml(std::string_view s);

// UTF-8 text as ASCII HTML: markup characters escaped, every other character as a numeric
// reference, so that the page stays plain ASCII.
std::string ascii_html(std::string_view utf8);

// UTF-8 text that already is HTML (a page text with its markup) as ASCII: the markup is kept and
// every non-ASCII character becomes a numeric reference.
std::string ascii_markup(std::string_view utf8);

// Text inside a JSON string: quotes and backslashes escaped, control characters as \u00XX.
std::string escape_json(std::string_view s);

// A field of comma-separated values as RFC 4180 writes it: one that holds a comma, a double
// quote or a line break goes in double quotes with its quotes doubled.
std::string csv_field(const std::string& text);

// A field of a file made for spreadsheets: a text that starts with =, +, -, @, a tab or a
// carriage return and is no decimal number (a receptor named "=HYPERLINK(...)", say) gets a
// leading apostrophe, so that no spreadsheet takes it for a formula; numbers, negative ones
// too, stay numbers.
std::string spreadsheet_text(const std::string& text);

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

// The lines of a text, without their breaks and without a carriage return before a break; a
// text that ends with a break gives an empty last line.
inline std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) return lines;
        start = nl + 1;
    }
}
