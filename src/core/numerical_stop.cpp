/*
 * Formats a printf-style message and throws it as a NumericalStop.
 */
#include "core/numerical_stop.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

void throw_numerical_stop(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    // Measuring the length uses up args, so the writing pass needs its own copy.
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, copy);
    va_end(copy);
    throw NumericalStop(text);
}
