#pragma once
// The design search: the largest factor on the monthly rates (or temperature changes) for which
// the 1 K extent Lmax stays at or below a target. It assumes that the extent grows with the
// factor, brackets the answer by doubling or halving from 1, bisects the bracket until it is
// narrower than 1 % of the factor, and checks the assumption on every run it made.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace study {

// What one run at a factor gave.
struct Trial {
    double factor = 0.0;
    bool ran = false;      // the run completed or ended for a reason the search understands
    double extent = 0.0;   // Lmax, m; 0 without a 1 K anomaly, +inf beyond the model section
    bool meets = false;    // extent <= target
    std::string why;       // why the run cannot be used (ran == false)
};

struct DesignAnswer {
    std::optional<double> factor;      // the largest factor that meets the target
    std::vector<Trial> trials;         // every run, in the order made
    std::string problem;               // why there is no answer
    std::vector<std::string> violations;  // pairs of runs where the extent fell as the factor grew
};

// Bracketing stops at these factors.
inline constexpr double kLargestFactor = 1024.0;
inline constexpr double kSmallestFactor = 1.0 / 1024.0;
// The bracket is narrower than this share of the factor when the search stops.
inline constexpr double kFactorTolerance = 0.01;

// `run` makes one run at a factor; factors are rounded to six significant digits, so that the
// factor printed is the factor run.
DesignAnswer design_search(const std::function<Trial(double)>& run);

// Six significant digits, as the search forms its factors.
std::string factor_text(double f);

}  // namespace study
