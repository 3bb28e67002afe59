#pragma once
// The cases of a sampled study: drawn from the input distributions by Latin hypercube or plain
// Monte Carlo, named as a sweep names them, and the record of how they were drawn, which the
// study folder keeps so that collect knows the study is a sample.
#include <cstdint>
#include <string>
#include <vector>

#include "study/case_plan.hpp"
#include "study/distribution.hpp"

namespace study {

enum class SampleMethod { lhs, mc };

// lhs: for each distribution in order, a random permutation of the N strata (Fisher-Yates from
// the top) and then N positions within the strata, so that each distribution has exactly one
// case in each of N equally probable slices. mc: case by case, one uniform per distribution.
CasePlan draw_cases(const std::vector<Distribution>& dists, std::size_t n, std::uint64_t seed, SampleMethod method);

// DIR/sample.txt: one "key = value" per line (method, seed, n, and a dist line per distribution).
std::string sample_record(const std::vector<std::string>& dist_args, std::size_t n, std::uint64_t seed,
                          SampleMethod method);
// The seed of a record; false when the text is no record.
bool record_seed(const std::string& text, std::uint64_t& seed);

}  // namespace study
