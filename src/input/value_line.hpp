#pragma once
// The first item of a value line of the parameter file, and the slips that the reader would
// take silently: a word read as 0, a decimal comma, a letter run into the number, a fraction
// on a line that holds a whole number.
#include <cstddef>
#include <string_view>

#include "core/gw.hpp"

enum class ValueText {
    number,                    // a number and nothing run into it
    no_number,                 // the line starts with a word: the value is read as 0
    decimal_comma,             // "0,003": read up to the comma
    letter_after_number,       // "0.0O3": read up to the letter
    fraction_on_integer_line,  // "12.5" where a whole number belongs: read as 12
    not_decimal,               // "0x1p-10", "inf", "nan": read as the C library reads them
};

struct ValueLine {
    ValueText text = ValueText::number;
    std::size_t length = 0;  // leading characters of the item that the reader takes as the number
};

// Classifies an item the way the reader takes it: an integer is an optional sign and digits,
// a real whatever strtod reads (exponents, inf and nan included).
ValueLine classify_value_line(std::string_view item, bool integer);

// Tells the user about a slip in the value on physical line `line`: a warning on standard
// error, and the run goes on. With --strict the slip is an input error instead: a code-0
// entry, and the result 1. Returns 0 when the run goes on.
int check_value_line(RunState& run, const RunOptions& opt, std::string_view item, long line, bool integer);
