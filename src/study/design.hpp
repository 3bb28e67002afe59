#pragma once
// The design search: the largest factor on the monthly rates (or temperature changes) for which
// the chosen extent stays at or below its target (and the width below its own, when given).
//
// The factors tried lie on one fixed ladder, 2^(k/128) rounded to six significant digits for
// whole k from -1280 to 1280 (1/1024 to 1024, steps of 0.54 %), and the answer is the largest
// rung that meets the targets. The search assumes that the figures grow with the factor: it
// brackets the answer by doubling or halving from 1 and then narrows the bracket to two
// neighbouring rungs. With N runs at a time it splits the bracket into N + 1 parts per round
// instead of two; each round's factors follow from the runs before it, never from the order in
// which runs finish, and where the assumption holds every N gives the same rung. The
// assumption is checked on every run made.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace study {

// What one run at a factor gave.
struct Trial {
    double factor = 0.0;
    bool ran = false;     // the run completed or ended for a reason the search understands
    double extent = 0.0;  // the limited extent, m; 0 without an anomaly, +inf beyond the model section
    double width = 0.0;   // the widest 1 K anomaly across the flow, m (0 when no width is limited)
    bool meets = false;   // within every target
    std::string why;      // why the run cannot be used (ran == false)
};

struct DesignAnswer {
    std::optional<double> factor;         // the largest factor that meets the target
    std::vector<Trial> trials;            // every run, in the order made
    std::string problem;                  // why there is no answer
    std::vector<std::string> violations;  // pairs of runs where a figure fell as the factor grew
};

// Rungs per doubling of the factor, and the ends of the ladder.
inline constexpr int kRungsPerDoubling = 128;
inline constexpr int kTopRung = 10 * kRungsPerDoubling;  // factor 1024

// The factor of rung k, rounded to six significant digits (so that the factor printed is the
// factor run), computed with the same bits on every machine.
double rung_factor(int k);

// `run` makes the runs at the factors given (at once, if it can) and returns their trials in
// the same order; `jobs` is how many factors each round asks for.
using BatchRun = std::function<std::vector<Trial>(const std::vector<double>&)>;
DesignAnswer design_search(const BatchRun& run, int jobs);
// One run at a time.
DesignAnswer design_search(const std::function<Trial(double)>& run);

// The targets a design holds its figures to; a target not given limits nothing.
struct DesignTargets {
    std::optional<double> length;  // largest extent allowed, m
    std::optional<double> width;   // largest width of the 1 K anomaly across the flow, m
};

// Judges a trial whose extent and width are known: it meets the design when each target given
// holds, a figure at or below its target (an extent beyond the model section, +inf, exceeds
// any). Sets `meets` and returns the word for the person: "meets", "exceeds", or "beyond the
// model section: exceeds".
std::string judge_trial(Trial& t, const DesignTargets& targets);

// Judges a run that varn stopped on an anomaly longer than 10 km: it ran, its extent and width
// lie beyond the model section, and it exceeds every target. Returns the word for the person.
std::string judge_too_long(Trial& t);

// Six significant digits, as the ladder's factors are written.
std::string factor_text(double f);

}  // namespace study
