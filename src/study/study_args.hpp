#pragma once
// The command line of varn-study: which command, on which base file, with which settings.
// Every check that needs no run happens here, so that a bad argument stops the study before
// any case runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/decimal_number.hpp"
#include "study/distribution.hpp"
#include "texts/language.hpp"

namespace study {

enum class Command { help, sweep, sample, design, collect };

// The figure that the design search holds to its target.
enum class Measure { lmax, lmax_mean, ly };

// One --vary: a name and its list of values as written.
struct Variation {
    std::string name;
    std::vector<std::string> values;
};

struct StudyArgs {
    Command command = Command::help;
    std::string base;                         // the base parameter file
    std::vector<Variation> vary;              // sweep: in the order given
    std::vector<Distribution> dists;          // sample: in the order given
    std::vector<std::string> dist_args;       // sample: each --dist as written
    std::size_t n = 0;                        // sample: number of cases
    std::uint64_t seed = 1;                   // sample: seed of the random stream
    bool monte_carlo = false;                 // sample: plain Monte Carlo instead of a Latin hypercube
    std::string out;                          // the study folder
    bool emit = false;                        // sweep, sample: write the cases and job lists, run nothing
    int jobs = 0;                             // workers; 0 = one per core (design: 1)
    std::vector<std::string> varn_choices;    // --site-values=... and --conduction=... for every run
    std::vector<std::string> sbatch_options;  // emit: extra #SBATCH lines
    std::string preamble;                     // emit: file whose lines go before the run in the Slurm script
    std::optional<double> target;             // design: largest extent allowed, m
    std::optional<double> target_width;       // design: largest width of the 1 K anomaly across the flow, m
    double threshold = 1.0;                   // design: the extent's temperature difference, K
    Measure measure = Measure::lmax;          // design: which extent
    bool scale_temperature = false;           // design: scale TEB instead of QB
    bool meet_limits = false;                 // design: hold every run to the permit checks of the limits file
    std::string limits;                       // design: the limits file given by --limits (else the site file's)
    std::optional<texts::Language> lang;      // the language of study.html and design.html (else the site file's)
};

// Parses argv; returns false with a message for people in `error`.
bool parse_study_args(int argc, const char* const* argv, StudyArgs& out, std::string& error);

// The most cases one sweep makes. Each case is a run of a second or more and a folder of its
// own: 100000 cases are more than a day of one core's work and a study folder of 100000
// folders, far beyond any permit study; a larger product of --vary lists is refused before any
// case is laid out (it would otherwise exhaust memory, or wrap to 0 cases).
inline constexpr std::size_t kMaxCases = 100000;

extern const char* const kStudyUsage;

}  // namespace study
