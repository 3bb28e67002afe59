/*
 * Moves the numbers on the temperature_factor lines of a parameter file and joins all lines again.
 * The lines are joined with nothing between them, so each has to carry its own line end.
 */
#include "area/return_shift.hpp"

#include <cstdlib>

#include "study/csv.hpp"
#include "study/parameter_file.hpp"

namespace area {

std::string shifted_input(const std::string& base_text, const std::vector<double>& shift) {
    study::ParameterText base;
    std::string why;
    if (shift.empty() || !study::parse_parameter_text(base_text, base, why)) return base_text;
    std::vector<std::string> lines = base.lines;
    const std::vector<std::size_t> teb = study::lines_of(base, "temperature_factor");
    // The n-th such line takes the n-th shift; when the counts differ, the surplus lines or shifts
    // are left alone.
    for (std::size_t m = 0; m < teb.size() && m < shift.size(); ++m) {
        std::string& l = lines[teb[m]];
        const std::size_t start = l.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        // The number is the line's first word; indentation before it and everything after it are
        // kept.
        std::size_t end = l.find_first_of(" \t\r\n", start);
        if (end == std::string::npos) end = l.size();
        const double v = std::strtod(l.c_str() + start, nullptr) + shift[m];
        // The value keeps its column: the number is padded to the width it had, at least.
        std::string number = study::number_text(v);
        const std::size_t width = end - start;
        std::string rest = l.substr(end);
        // A number of 3 characters in a width of 6 gets 3 spaces, so what follows stays in its
        // column; a longer number pushes it right.
        if (number.size() < width)
            number += std::string(width - number.size(), ' ');
        else if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t' && rest[0] != '\r' && rest[0] != '\n')
            number += ' ';
        l = l.substr(0, start) + number + rest;
    }
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
}

}  // namespace area
