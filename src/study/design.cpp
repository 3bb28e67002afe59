/*
 * Finds the highest ladder rung that passes, working in rounds. Each round turns rung numbers into
 * factors with rung_factor, hands them to the caller's `run` as one batch and notes per rung
 * whether the targets held. Those verdicts decide the next rungs, first to bracket the answer and
 * then to narrow the bracket. `run` has to return trials that are already judged, which is what
 * judge_trial and judge_too_long are for. However the search ends, the recorded trials are checked
 * for figures that fell as the factor grew.
 */
#include "study/design.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "study/distribution.hpp"

namespace study {

std::string factor_text(double f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", f);
    return buf;
}

// For negative k the numerator is shifted by 127, so that the division, which truncates toward
// zero, rounds down and r stays within 0 to 127. Rung -1 gives q = -1 and r = 127; rung -64 gives
// q = -1 and r = 64, hence 1.41421356 / 2, written 0.707107.
double rung_factor(int k) {
    // 2^(k/128) = 2^q 2^(r/128) with 0 <= r < 128: the power of two is exact.
    const int q = (k >= 0 ? k : k - (kRungsPerDoubling - 1)) / kRungsPerDoubling;
    const int r = k - q * kRungsPerDoubling;
    const double f = std::ldexp(portable_exp(r * 0.69314718055994530942 / kRungsPerDoubling), q);
    return std::strtod(factor_text(f).c_str(), nullptr);
}

namespace {

std::string length_text(double e) {
    if (e == std::numeric_limits<double>::infinity()) return "beyond the model section";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f m", e);
    return buf;
}

// Runs where a larger factor gave a smaller value of a figure.
void check_growth(std::vector<Trial> trials, double Trial::*figure, const char* what, std::vector<std::string>& out) {
    // `trials` is a copy, so dropping and sorting here leaves the caller's order of runs alone.
    trials.erase(std::remove_if(trials.begin(), trials.end(), [](const Trial& t) { return !t.ran; }), trials.end());
    std::sort(trials.begin(), trials.end(), [](const Trial& a, const Trial& b) { return a.factor < b.factor; });
    double highest = -1.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < trials.size(); ++i) {
        const double v = trials[i].*figure;
        if (v < highest)
            out.push_back("factor " + factor_text(trials[at].factor) + " gives " + what + " " + length_text(highest) +
                          ", the larger factor " + factor_text(trials[i].factor) + " only " + length_text(v));
        // On equal figures `at` moves on to the later run, so a message names the largest factor
        // that reached the highest value. Figures of 100, 120, 120 and 110 at factors 1, 2, 3 and
        // 4 give one message, which pairs factor 3 with factor 4.
        if (v >= highest) {
            highest = v;
            at = i;
        }
    }
}

std::vector<std::string> violations_of(const std::vector<Trial>& trials) {
    std::vector<std::string> out;
    check_growth(trials, &Trial::extent, "an extent of", out);
    check_growth(trials, &Trial::width, "a width of", out);
    return out;
}

}  // namespace

DesignAnswer design_search(const BatchRun& run, int jobs) {
    jobs = std::max(jobs, 1);
    DesignAnswer a;
    std::map<int, bool> meets;  // rung -> within the targets
    // Runs the rungs not run before, in the order given; false when one cannot be used.
    const auto round = [&](const std::vector<int>& rungs) {
        std::vector<int> todo;
        std::vector<double> factors;
        for (const int k : rungs)
            if (!meets.count(k) && std::find(todo.begin(), todo.end(), k) == todo.end()) {
                todo.push_back(k);
                factors.push_back(rung_factor(k));
            }
        if (todo.empty()) return true;
        std::vector<Trial> trials = run(factors);
        bool usable = true;
        for (std::size_t i = 0; i < todo.size() && i < trials.size(); ++i) {
            trials[i].factor = factors[i];
            a.trials.push_back(trials[i]);
            if (!trials[i].ran) {
                // The rest of the batch is still recorded after a failure; `problem` keeps the
                // first one.
                if (usable)
                    a.problem = "the run at factor " + factor_text(factors[i]) + " cannot be used: " + trials[i].why;
                usable = false;
            }
            meets[todo[i]] = trials[i].meets;
        }
        return usable;
    };
    const auto finish = [&] {
        a.violations = violations_of(a.trials);
        return a;
    };
    // The bracket from what has run: hi the lowest rung that fails a target, lo the highest rung
    // below it that meets them.
    int lo = 0, hi = 0;
    bool have_lo = false, have_hi = false;
    const auto bracket = [&] {
        have_lo = have_hi = false;
        for (const auto& [k, ok] : meets)
            if (!ok) {
                // The map runs in ascending order of rungs, so the first failure is the lowest.
                // The second loop has no break and ends on the highest passing rung below hi; a
                // rung that passes above a failing one is ignored.
                hi = k;
                have_hi = true;
                break;
            }
        for (const auto& [k, ok] : meets)
            if (ok && (!have_hi || k < hi)) {
                lo = k;
                have_lo = true;
            }
    };

    // Bracketing: factor 1 and, with more jobs, the next doublings either way.
    std::vector<int> first{0};
    // With 4 jobs the first round takes rungs 0, 128, -128 and 256, that is factors 1, 2, 0.5 and
    // 4.
    for (int q = 1; static_cast<int>(first.size()) < jobs; ++q) {
        first.push_back(q * kRungsPerDoubling);
        if (static_cast<int>(first.size()) < jobs) first.push_back(-q * kRungsPerDoubling);
    }
    if (!round(first)) return finish();
    for (bracket(); !have_lo || !have_hi; bracket()) {
        std::vector<int> next;
        if (!have_hi) {
            const int top = meets.rbegin()->first;
            if (top >= kTopRung) {
                a.problem = "the extent stays within the target up to factor " + factor_text(rung_factor(top)) +
                            "; the search stops there";
                return finish();
            }
            for (int q = 1; q <= jobs && top + q * kRungsPerDoubling <= kTopRung; ++q)
                next.push_back(top + q * kRungsPerDoubling);
        } else {
            // With hi but no lo, the lowest rung run so far has itself failed, so the search goes
            // on downward from it.
            const int bottom = meets.begin()->first;
            if (bottom <= -kTopRung) {
                a.problem = "even factor " + factor_text(rung_factor(bottom)) + " gives an extent above the target";
                return finish();
            }
            for (int q = 1; q <= jobs && bottom - q * kRungsPerDoubling >= -kTopRung; ++q)
                next.push_back(bottom - q * kRungsPerDoubling);
        }
        if (!round(next)) return finish();
    }
    // Narrowing: `jobs` rungs spread evenly inside the bracket per round.
    while (hi - lo > 1) {
        const int gap = hi - lo;
        const int m = std::min(jobs, gap - 1);
        std::vector<int> next;
        // m is below gap, so these rungs are distinct and lie strictly inside the bracket, and
        // each usable round shrinks it. A gap of 128 with 3 jobs tries lo + 32, lo + 64 and lo +
        // 96; a gap of 2 tries lo + 1 for any number of jobs.
        for (int i = 1; i <= m; ++i) next.push_back(lo + gap * i / (m + 1));
        if (!round(next)) return finish();
        bracket();
    }
    // The factor is set here alone; the earlier returns leave it empty and `problem` filled.
    a.factor = rung_factor(lo);
    return finish();
}

DesignAnswer design_search(const std::function<Trial(double)>& run) {
    return design_search(
        [&](const std::vector<double>& factors) {
            std::vector<Trial> trials;
            for (const double f : factors) trials.push_back(run(f));
            return trials;
        },
        1);
}

std::string judge_trial(Trial& t, const DesignTargets& targets) {
    // Both comparisons include the target itself: an extent of 500 m against a target of 500 m
    // meets it.
    t.meets = (!targets.length || t.extent <= *targets.length) && (!targets.width || t.width <= *targets.width);
    if (std::isinf(t.extent)) return "beyond the model section: exceeds";
    return t.meets ? "meets" : "exceeds";
}

std::string judge_too_long(Trial& t) {
    constexpr double kBeyond = std::numeric_limits<double>::infinity();
    // Marking it as run makes the search count a failing rung; with false the whole search would
    // stop with a problem.
    t.ran = true;
    t.extent = t.width = kBeyond;
    t.meets = false;
    return "longer than 10 km: exceeds";
}

}  // namespace study
