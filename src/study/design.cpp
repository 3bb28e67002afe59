#include "study/design.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace study {

std::string factor_text(double f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", f);
    return buf;
}

namespace {

double rounded(double f) { return std::strtod(factor_text(f).c_str(), nullptr); }

std::string extent_text(double e) {
    if (e == std::numeric_limits<double>::infinity()) return "beyond the model section";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f m", e);
    return buf;
}

// Runs where a larger factor gave a smaller extent.
std::vector<std::string> check_growth(std::vector<Trial> trials) {
    std::vector<std::string> out;
    trials.erase(std::remove_if(trials.begin(), trials.end(), [](const Trial& t) { return !t.ran; }), trials.end());
    std::sort(trials.begin(), trials.end(), [](const Trial& a, const Trial& b) { return a.factor < b.factor; });
    double highest = -1.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < trials.size(); ++i) {
        if (trials[i].extent < highest)
            out.push_back("factor " + factor_text(trials[at].factor) + " gives " + extent_text(highest) +
                          ", the larger factor " + factor_text(trials[i].factor) + " only " +
                          extent_text(trials[i].extent));
        if (trials[i].extent >= highest) {
            highest = trials[i].extent;
            at = i;
        }
    }
    return out;
}

}  // namespace

DesignAnswer design_search(const std::function<Trial(double)>& run) {
    DesignAnswer a;
    const auto trial = [&](double f) -> const Trial& {
        a.trials.push_back(run(f));
        a.trials.back().factor = f;
        return a.trials.back();
    };
    const auto unusable = [&](const Trial& t) {
        a.problem = "the run at factor " + factor_text(t.factor) + " cannot be used: " + t.why;
        a.violations = check_growth(a.trials);
        return a;
    };

    // Bracket: lo meets the target, hi does not.
    double lo = 0.0, hi = 0.0;
    Trial first = trial(1.0);
    if (!first.ran) return unusable(first);
    if (first.meets) {
        lo = 1.0;
        for (double f = 2.0;; f *= 2.0) {
            const Trial& t = trial(f);
            if (!t.ran) return unusable(t);
            if (!t.meets) {
                hi = f;
                break;
            }
            lo = f;
            if (f >= kLargestFactor) {
                a.problem = "the extent stays at or below the target up to factor " + factor_text(f) +
                            "; the search stops there";
                a.violations = check_growth(a.trials);
                return a;
            }
        }
    } else {
        hi = 1.0;
        for (double f = 0.5;; f /= 2.0) {
            const Trial& t = trial(f);
            if (!t.ran) return unusable(t);
            if (t.meets) {
                lo = f;
                break;
            }
            hi = f;
            if (f <= kSmallestFactor) {
                a.problem = "even factor " + factor_text(f) + " gives an extent above the target";
                a.violations = check_growth(a.trials);
                return a;
            }
        }
    }
    // Bisect until the bracket is narrower than the tolerance.
    while (hi - lo > kFactorTolerance * lo) {
        const double mid = rounded(0.5 * (lo + hi));
        if (mid <= lo || mid >= hi) break;
        const Trial& t = trial(mid);
        if (!t.ran) return unusable(t);
        (t.meets ? lo : hi) = mid;
    }
    a.factor = lo;
    a.violations = check_growth(a.trials);
    return a;
}

}  // namespace study
