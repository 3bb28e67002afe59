#pragma once
// A fatal numerical stop: the model reached a state it cannot go on from (an implausible
// anomaly length, a wrong interpolation order). The numerics throw it; the program entry
// catches it, writes its text as the code-0 log entry and ends with exit status 1 and no
// result line. A program that runs many runs in one process catches it the same way.
#include <stdexcept>

class NumericalStop : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;  // what(): the code-0 log entry, byte for byte
};

// Throws a NumericalStop whose text is the printf-formatted log entry.
[[noreturn]] void throw_numerical_stop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
