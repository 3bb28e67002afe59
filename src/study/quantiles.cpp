/*
 * Turns the text figures of the case rows into numbers, computes their quantiles with bootstrap
 * intervals and formats the result as CSV. sample_figures collects the values, sample_quantiles
 * sorts copies of them and resamples, and quantiles_csv writes the rows. The same figures in the
 * same order with the same seed give the same intervals.
 */
#include "study/quantiles.hpp"

#include <algorithm>
#include <cmath>

#include "study/csv.hpp"
#include "study/random_stream.hpp"

namespace study {

std::optional<double> quantile_of_sorted(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return std::nullopt;
    // Zero-based position among the sorted values, for p from 0 to 1. Four values at p = 0.95 give
    // h = 2.85, so the result is 0.15 of the third plus 0.85 of the fourth.
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    // The last value has no right neighbour to interpolate with; this also covers a single value
    // and p = 1.
    if (lo + 1 >= sorted.size()) return sorted.back();
    const double f = h - static_cast<double>(lo);
    // (1 - f) a + f b: at f = 0.5 exactly the mean (a + b) / 2, as a median is computed.
    return (1.0 - f) * sorted[lo] + f * sorted[lo + 1];
}

std::vector<FigureValues> sample_figures(const std::vector<CaseRow>& rows) {
    struct Column {
        const char* name;
        std::string CaseFigures::*field;
    };
    const Column columns[] = {{"Lmax", &CaseFigures::Lmax},           {"Lmax_mean", &CaseFigures::Lmax_mean},
                              {"LY", &CaseFigures::ellipse_ly},       {"extent_2K", &CaseFigures::extent_2K},
                              {"extent_3K", &CaseFigures::extent_3K}, {"extent_6K", &CaseFigures::extent_6K}};
    std::vector<FigureValues> out;
    for (const Column& c : columns) {
        FigureValues f;
        f.name = c.name;
        // Values are appended in row order and stay unsorted, because the convergence plot takes
        // growing prefixes of them.
        for (const CaseRow& r : rows) {
            const auto v = number_of(r.outcome.figures.*c.field);
            // varn writes -1 where it could not determine the figure.
            if (r.outcome.state == CaseState::complete && v && *v >= 0.0)
                f.values.push_back(*v);
            else
                ++f.without;
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<QuantileRow> sample_quantiles(const std::vector<FigureValues>& figures, std::uint64_t seed) {
    constexpr std::size_t kLevels = sizeof(kQuantileLevels) / sizeof(kQuantileLevels[0]);
    std::vector<QuantileRow> out;
    for (std::size_t fi = 0; fi < figures.size(); ++fi) {
        const FigureValues& f = figures[fi];
        std::vector<double> sorted = f.values;
        std::sort(sorted.begin(), sorted.end());
        // replicates[k]: the quantile at level k of each resample.
        std::vector<std::vector<double>> replicates(kLevels);
        if (!sorted.empty()) {
            // The stream depends on the figure's position and not on how many numbers earlier
            // figures drew. Reordering the figures changes their intervals.
            RandomStream rng(seed + 1 + fi);
            std::vector<double> resample(sorted.size());
            for (int b = 0; b < kBootstrapResamples; ++b) {
                // Draws with replacement: a case may appear several times in one resample or be
                // left out.
                for (double& v : resample) v = sorted[rng.below(sorted.size())];
                std::sort(resample.begin(), resample.end());
                for (std::size_t k = 0; k < kLevels; ++k)
                    replicates[k].push_back(*quantile_of_sorted(resample, kQuantileLevels[k]));
            }
        }
        // A figure without values still gets its rows, with value, low and high empty. With one
        // value every resample is the same, so both ends of the interval equal it.
        for (std::size_t k = 0; k < kLevels; ++k) {
            QuantileRow q;
            q.figure = f.name;
            q.label = kQuantileLabels[k];
            q.value = quantile_of_sorted(sorted, kQuantileLevels[k]);
            std::sort(replicates[k].begin(), replicates[k].end());
            // Over 1000 replicates the position is 999 * 0.05 = 49.95, between the 50th and 51st
            // smallest.
            q.low = quantile_of_sorted(replicates[k], 0.05);
            q.high = quantile_of_sorted(replicates[k], 0.95);
            q.cases = sorted.size();
            q.without = f.without;
            out.push_back(std::move(q));
        }
    }
    return out;
}

std::string quantiles_csv(const std::vector<QuantileRow>& rows) {
    std::string text =
        spreadsheet_row({"figure", "quantile", "value", "ci90_low", "ci90_high", "cases", "cases_without_value"});
    const auto field = [](const std::optional<double>& v) { return v ? number_text(*v) : std::string(); };
    for (const QuantileRow& q : rows)
        text += spreadsheet_row({q.figure, q.label, field(q.value), field(q.low), field(q.high),
                                 std::to_string(q.cases), std::to_string(q.without)});
    return text;
}

}  // namespace study
