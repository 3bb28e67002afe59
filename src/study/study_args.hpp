#pragma once
// The command line of varn-study: which command, on which base file, with which settings.
// Every check that needs no run happens here, so that a bad argument stops the study before
// any case runs.
#include <cstddef>
#include <string>
#include <vector>

namespace study {

enum class Command { help, sweep, design, collect };

// One --vary: a name and its list of values as written.
struct Variation {
    std::string name;
    std::vector<std::string> values;
};

struct StudyArgs {
    Command command = Command::help;
    std::string base;                 // the base parameter file
    std::vector<Variation> vary;      // sweep: in the order given
    std::string out;                  // the study folder
    bool emit = false;                // sweep: write the cases and job lists, run nothing
    int jobs = 0;                     // workers; 0 = one per core
    double target = 0.0;              // design: largest Lmax allowed, m
    bool scale_temperature = false;   // design: scale TEB instead of QB
};

// Parses argv; returns false with a message for people in `error`.
bool parse_study_args(int argc, const char* const* argv, StudyArgs& out, std::string& error);

// Reads a decimal number written in full ([+-]digits[.digits][e[+-]digits], finite, nothing
// after it); false otherwise, also for hexadecimal, inf and nan.
bool parse_number(const std::string& text, double& v);

// The most cases one sweep makes. Each case is a run of a second or more and a folder of its
// own: 100000 cases are more than a day of one core's work and a study folder of 100000
// folders, far beyond any permit study; a larger product of --vary lists is refused before any
// case is laid out (it would otherwise exhaust memory, or wrap to 0 cases).
inline constexpr std::size_t kMaxCases = 100000;

extern const char* const kStudyUsage;

}  // namespace study
