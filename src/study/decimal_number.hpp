#pragma once
// Decimal numbers and comma lists as a study takes them from its command line and case files.
#include <string>
#include <vector>

namespace study {

// True for a decimal number written in full: [+-]digits[.digits][e[+-]digits].
bool decimal_number(const std::string& text);

// Reads a decimal number written in full ([+-]digits[.digits][e[+-]digits], finite, nothing
// after it); false otherwise, also for hexadecimal, inf and nan.
bool parse_number(const std::string& text, double& v);

// The items of a comma-separated list as written, empty ones included ("a,,b" gives three).
std::vector<std::string> split_commas(const std::string& list);

}  // namespace study
