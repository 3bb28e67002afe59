#pragma once
// Quantiles of a sampled study: P5, P10, P50, P90 and P95 of each figure over the cases, each
// with a bootstrap 90 % interval.
//
// Quantile definition: linear interpolation between the order statistics x(1) <= ... <= x(n)
// at h = (n - 1) p + 1, Q(p) = (1 - f) x(floor h) + f x(floor h + 1) with f = h - floor h
// (Hyndman and Fan 1996, definition 7; the default of R, NumPy and spreadsheets). At p = 0.5 it
// is the median: the middle value, or the mean of the two middle ones.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/summary.hpp"

namespace study {

inline constexpr double kQuantileLevels[] = {0.05, 0.10, 0.50, 0.90, 0.95};
inline constexpr const char* kQuantileLabels[] = {"P5", "P10", "P50", "P90", "P95"};
// Bootstrap resamples per figure.
inline constexpr int kBootstrapResamples = 1000;

// Q(p) of values sorted ascending; nullopt for none.
std::optional<double> quantile_of_sorted(const std::vector<double>& sorted, double p);

// A figure of the summary over the complete cases that give it, in case order.
struct FigureValues {
    std::string name;  // Lmax, Lmax_mean, LY, extent_2K, ...
    std::vector<double> values;
    std::size_t without = 0;  // cases (failed or complete) that give no value
};
std::vector<FigureValues> sample_figures(const std::vector<CaseRow>& rows);

struct QuantileRow {
    std::string figure, label;
    std::optional<double> value, low, high;  // the quantile and its 90 % interval
    std::size_t cases = 0, without = 0;
};

// Every figure's quantiles with percentile-bootstrap intervals: kBootstrapResamples resamples
// of the figure's values with replacement, drawn from RandomStream(seed + 1 + figure index);
// the interval is the 5 % and 95 % quantile (same definition) of the resampled quantile.
std::vector<QuantileRow> sample_quantiles(const std::vector<FigureValues>& figures, std::uint64_t seed);

// DIR/quantiles.csv: figure, quantile, value, ci90_low, ci90_high, cases, cases_without_value.
std::string quantiles_csv(const std::vector<QuantileRow>& rows);

}  // namespace study
