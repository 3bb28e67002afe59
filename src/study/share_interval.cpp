#include "study/share_interval.hpp"

#include <algorithm>
#include <cmath>

namespace study {

std::optional<ShareInterval> wilson_interval_90(std::size_t successes, std::size_t trials) {
    if (trials == 0 || successes > trials) return std::nullopt;
    // z of the two-sided 90 % interval: the 95 % quantile of the standard normal distribution.
    constexpr double z = 1.6448536269514722;
    const double n = static_cast<double>(trials);
    const double p = static_cast<double>(successes) / n;
    const double z2n = z * z / n;
    const double centre = (p + z2n / 2.0) / (1.0 + z2n);
    const double half = z / (1.0 + z2n) * std::sqrt(p * (1.0 - p) / n + z2n / (4.0 * n));
    return ShareInterval{std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

}  // namespace study
