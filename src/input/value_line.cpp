/*
 * Measures how much of a value item the reader would take as a number, judges what comes right
 * after it, and turns a slip into a warning or, in strict mode, an input error. check_value_line
 * calls classify_value_line, which returns a kind and a length, and uses that length to show the
 * value the run goes on with. The number itself is not handed back: the caller gets only a return
 * code.
 */
#include "input/value_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.hpp"
#include "core/output_format.hpp"

namespace {

// Plain ranges instead of the C library's tests: the result does not hang on the locale, and a
// negative char is simply no digit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters of the number at the start of the item as the reader takes it; 0 when none.
std::size_t number_length(std::string_view item, bool integer) {
    if (integer) {
        std::size_t i = 0;
        if (i < item.size() && (item[i] == '-' || item[i] == '+')) ++i;
        // A lone sign leaves i here, so "-" counts as no number rather than as one of length 1.
        const std::size_t digits = i;
        while (i < item.size() && is_digit(item[i])) ++i;
        return i == digits ? 0 : i;
    }
    // strtod needs a terminating zero, which a string_view need not have, hence the copy. When it
    // reads nothing it sets end to the start, and the length comes out as 0.
    const std::string text(item);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return static_cast<std::size_t>(end - text.c_str());
}

// At most this many characters of an item are quoted in a message.
constexpr std::size_t kQuoted = 40;

// The item as a message quotes it: shortened, control characters as '?'.
std::string quoted(std::string_view item) {
    std::string s(item.substr(0, kQuoted));
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and an umlaut
    // would turn into '?'.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (item.size() > kQuoted) s += "...";
    return s;
}

}  // namespace

ValueLine classify_value_line(std::string_view item, bool integer) {
    const std::size_t n = number_length(item, integer);
    if (n == 0) return {ValueText::no_number, 0};
    // A decimal number is digits, signs, a point and an exponent; the C library also reads
    // hexadecimal (0x1p-10), inf and nan, which no parameter file means.
    if (item.substr(0, n).find_first_not_of("0123456789+-.eE") != std::string_view::npos)
        return {ValueText::not_decimal, n};
    // "0,003" has n = 1 and a digit after the comma, so it is a decimal comma, while "5, text"
    // stays a number. On an integer line "1e3" stops at n = 1 and counts as a letter run in.
    if (n < item.size()) {
        const char next = item[n];
        const bool digit_after = n + 1 < item.size() && is_digit(item[n + 1]);
        if (next == ',' && digit_after) return {ValueText::decimal_comma, n};
        if (is_letter(next)) return {ValueText::letter_after_number, n};
        if (integer && next == '.' && digit_after) return {ValueText::fraction_on_integer_line, n};
    }
    return {ValueText::number, n};
}

int check_value_line(RunState& run, const RunOptions& opt, std::string_view item, long line, bool integer) {
    const ValueLine v = classify_value_line(item, integer);
    if (v.text == ValueText::number) return 0;
    const std::string shown = quoted(item);
    // On an integer line "12.5" has length 2 and is reported as read as 12.
    std::string read_as = v.length == 0 ? std::string("0") : quoted(item.substr(0, v.length));
    if (v.text == ValueText::not_decimal) {
        // The value the run goes on with, in decimal.
        char value[40];
        // Seventeen digits let the text read back as the same double: 0x1p-10 shows as
        // 0.0009765625.
        std::snprintf(value, sizeof value, "%.17g",
                      std::strtod(std::string(item.substr(0, v.length)).c_str(), nullptr));
        read_as = value;
    }

    if (opt.strict) {
        const char* const prefix = output_format::kInputLineError;
        switch (v.text) {
            case ValueText::no_number:
                return log_error(run, 1, "%s %ld: \"%s\" ist keine Zahl\n", prefix, line, shown.c_str());
            case ValueText::decimal_comma:
                // \xE4 is one Latin-1 byte; the l after it is no hexadecimal digit and so ends the
                // escape.
                return log_error(run, 1, "%s %ld: \"%s\" enth\xE4lt ein Dezimalkomma\n", prefix, line, shown.c_str());
            case ValueText::letter_after_number:
                return log_error(run, 1, "%s %ld: \"%s\" - Buchstabe direkt nach der Zahl\n", prefix, line,
                                 shown.c_str());
            case ValueText::fraction_on_integer_line:
                return log_error(run, 1, "%s %ld: \"%s\" ist keine ganze Zahl\n", prefix, line, shown.c_str());
            case ValueText::not_decimal:
                return log_error(run, 1, "%s %ld: \"%s\" ist keine Dezimalzahl\n", prefix, line, shown.c_str());
            case ValueText::number:
                break;
        }
        return 0;
    }

    const char* why = "";
    switch (v.text) {
        case ValueText::no_number:
            why = "is not a number (where 0 asks for an automatic choice, write 0)";
            break;
        case ValueText::decimal_comma:
            why = "has a decimal comma (write a decimal point)";
            break;
        case ValueText::letter_after_number:
            why = "has a letter run into the number";
            break;
        case ValueText::fraction_on_integer_line:
            why = "is not a whole number";
            break;
        case ValueText::not_decimal:
            why = "is not a decimal number (write it with digits, a point and an exponent)";
            break;
        case ValueText::number:
            break;
    }
    std::fprintf(stderr, "varn: warning: varn_input.txt, line %ld: \"%s\" %s; it is read as %s\n", line, shown.c_str(),
                 why, read_as.c_str());
    return 0;
}
