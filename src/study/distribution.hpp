#pragma once
// The input distributions of a sampled study and the draw of its cases.
//
// Every case value must come out the same, byte for byte, on every machine for the same seed.
// The standard library's distributions and its log/exp/erf are free to differ between
// implementations, so the inverse distribution functions here are built from +, -, *, / and
// sqrt only (which IEEE 754 rounds exactly), on a random stream of integers (random_stream.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/parameter_layout.hpp"

namespace study {

// Natural logarithm and exponential from a fixed sequence of exact operations: the exponent is
// split off exactly (frexp, ldexp), the rest comes from a series with a fixed number of terms.
// Relative error a few units in the last place; the same bits everywhere.
double portable_log(double x);
double portable_exp(double x);

// The standard normal distribution function, Phi(x) = 0.5 + phi(x) (x + x^3/3 + x^5/(3*5) + ...)
// (Marsaglia 2004, "Evaluating the normal distribution", J. Stat. Software 11(4), eq. 1);
// absolute error about 1e-16, 0 or 1 beyond |x| = 38.
double normal_cdf(double x);
// Its inverse, by bisection on normal_cdf down to adjacent doubles; p in (0, 1).
double normal_quantile(double p);

enum class DistKind { normal, lognormal, uniform, triangular, choice };

// The range a value may take for a run to make sense: the bounds and whether each is excluded,
// as the parameter table gives them.
using ValidRange = parameter_layout::Bounds;
// The range of a name that --vary accepts.
ValidRange valid_range(const std::string& name);

struct Distribution {
    std::string name;  // the varied name
    DistKind kind = DistKind::normal;
    std::vector<double> p;             // normal: mean, sd; lognormal: median, factor;
                                       // uniform: low, high; triangular: low, mode, high
    std::vector<std::string> choices;  // choice: the values as written
    ValidRange range;
    bool integer = false;  // the name takes whole numbers (choice only)

    // The value at probability u in (0, 1) of the distribution truncated to `range`: u is
    // mapped into [F(low), F(high)] and inverted, so that the value follows the distribution
    // conditioned on the range, with no mass piled up at a bound.
    std::string value_at(double u) const;
};

// Parses NAME=DIST; false with `error` for an unknown name, a malformed DIST, a distribution
// with no probability inside the valid range, or a choice outside it.
bool parse_distribution(const std::string& arg, Distribution& d, std::string& error);

}  // namespace study
