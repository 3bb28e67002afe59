/*
 * Turns probabilities into parameter values. draw_cases first fills a table with one probability
 * per distribution and case, then sends each through value_at of its distribution. One random
 * stream feeds all draws in a fixed order, so the order of the distributions and of the loops is
 * part of what a seed means. sample_record writes the settings as text, and record_seed finds the
 * seed in such a text again.
 */
#include "study/sample_plan.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "study/random_stream.hpp"

namespace study {

CasePlan draw_cases(const std::vector<Distribution>& dists, std::size_t n, std::uint64_t seed, SampleMethod method) {
    CasePlan plan;
    for (const Distribution& d : dists) plan.names.push_back(d.name);
    RandomStream rng(seed);
    // u[k][i]: the probability of distribution k in case i.
    std::vector<std::vector<double>> u(dists.size(), std::vector<double>(n));
    if (method == SampleMethod::lhs) {
        for (std::vector<double>& column : u) {
            std::vector<std::size_t> stratum(n);
            std::iota(stratum.begin(), stratum.end(), std::size_t{0});
            // The test lowers i before the body runs, so i goes from n - 1 down to 1, and n = 0 or
            // 1 draws nothing.
            for (std::size_t i = n; i-- > 1;) std::swap(stratum[i], stratum[rng.below(i + 1)]);
            for (std::size_t i = 0; i < n; ++i)
                column[i] = (static_cast<double>(stratum[i]) + rng.uniform()) / static_cast<double>(n);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i)
            for (std::vector<double>& column : u) column[i] = rng.uniform();
    }
    for (std::size_t i = 0; i < n; ++i) {
        Case c;
        c.name = case_name(i, n);
        for (std::size_t k = 0; k < dists.size(); ++k) {
            // (stratum + v) / n can round up to 1 for the top stratum; stay below it.
            const double p = std::min(u[k][i], std::nextafter(1.0, 0.0));
            c.values.push_back(dists[k].value_at(p));
        }
        plan.cases.push_back(std::move(c));
    }
    return plan;
}

std::string sample_record(const std::vector<std::string>& dist_args, std::size_t n, std::uint64_t seed,
                          SampleMethod method) {
    std::string s = "# how the cases of this study were drawn (varn-study sample)\n";
    s += std::string("method = ") + (method == SampleMethod::lhs ? "lhs" : "mc") + "\n";
    s += "seed = " + std::to_string(seed) + "\n";
    s += "n = " + std::to_string(n) + "\n";
    for (const std::string& d : dist_args) s += "dist = " + d + "\n";
    return s;
}

bool record_seed(const std::string& text, std::uint64_t& seed) {
    // The search includes the line break before the key, 8 characters in all, so a seed on the
    // very first line is not found; sample_record writes two lines ahead of it.
    const std::size_t at = text.find("\nseed = ");
    if (at == std::string::npos) return false;
    char* end = nullptr;
    seed = std::strtoull(text.c_str() + at + 8, &end, 10);
    return end != text.c_str() + at + 8;
}

}  // namespace study
