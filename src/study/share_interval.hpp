#pragma once
// How sure a share of cases is: the share of a study's cases that pass the permit checks, with
// the interval that holds the share of all such sites at 90 % confidence.
#include <cstddef>
#include <optional>

namespace study {

// The 90 % interval of a share: `successes` of `trials` cases, as fractions 0..1. Wilson's
// score interval (Wilson 1927, J. Am. Stat. Assoc. 22, eq. on p. 210) keeps inside 0..1 and
// stays sound for the few cases of a study, where the normal approximation p ± z·sqrt(p(1-p)/n)
// collapses to a point at 0 or n successes. nullopt for no trials.
struct ShareInterval {
    double low = 0, high = 0;
};
std::optional<ShareInterval> wilson_interval_90(std::size_t successes, std::size_t trials);

}  // namespace study
