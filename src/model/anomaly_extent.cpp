#include "model/anomaly_extent.hpp"

#include <cmath>
#include <vector>

#include "core/constants.hpp"
#include "numerics/scalar.hpp"
#include "core/numerical_stop.hpp"
#include "core/stop_kind.hpp"

namespace {

// Deviation of column c from the undisturbed profile of step s over the filter layers.
double deviation(const Model& model, const RunState& run, ExtentMeasure measure, int s, int c) {
    const int k_first = model.nzA + 1;
    const int k_last = model.nzA + model.nzH;
    if (measure == ExtentMeasure::largest_layer) {
        double m = 0.0;
        for (int k = k_first; k <= k_last; ++k) m = max2(m, std::fabs(run.temp_xz(c, k) - model.temp_ground(s, k)));
        return m;
    }
    double sum_t = 0.0;
    double sum_g = 0.0;
    for (int k = k_first; k <= k_last; ++k) {
        sum_t += run.temp_xz(c, k);
        sum_g += model.temp_ground(s, k);
    }
    return std::fabs(sum_t - sum_g) / model.nzH;
}

// Bands of the output spacing: anomalies up to `length` metres get `spacing` metres.
struct SpacingBand {
    double length;
    double spacing;
};
constexpr SpacingBand kSpacingBands[] = {{50, 1}, {150, 2}, {300, 5}, {1000, 10}, {2500, 20}, {10000, 50}};

}  // namespace

void anomaly_extents(const Model& model, const RunState& run, ExtentMeasure measure, int s,
                     std::span<const double> thresholds, std::span<double> extents) {
    // Per threshold: e the last column reaching it, f its deviation, d that of the next column.
    struct Scan {
        int e = -1;
        double f = 0.0;
        double d = 0.0;
    };
    std::vector<Scan> scans(thresholds.size());
    // Scan from the column just upstream of the well; every threshold reads the same deviations.
    if (model.ncol_up <= model.ncol - 1) {
        double m_next = deviation(model, run, measure, s, model.ncol_up);
        for (int c = model.ncol_up; c <= model.ncol - 1; ++c) {
            const double m_c = m_next;
            m_next = deviation(model, run, measure, s, c + 1);
            for (std::size_t t = 0; t < thresholds.size(); ++t) {
                if (m_c >= thresholds[t]) {
                    scans[t].f = m_c;
                    scans[t].d = m_next;
                    scans[t].e = c;
                }
            }
        }
    }
    const double* xs = step_centres(model, s);
    for (std::size_t t = 0; t < thresholds.size(); ++t) {
        const double limit = thresholds[t];
        const auto [e, f, d] = scans[t];
        if (f > limit && e + model.ncol_up >= model.ncol - 1) {
            // The anomaly reaches the downstream end of the section: its extent cannot be measured.
            extents[t] = -xs[e];
        } else if (f < limit) {
            extents[t] = -1.0;
        } else if (f == d) {
            // Both the last column and the next one sit exactly at the threshold: the column's own position.
            extents[t] = xs[e];
        } else {
            extents[t] = xs[e] + (f - limit) / (f - d) * (xs[e + 1] - xs[e]);
        }
    }
}

double anomaly_extent(const Model& model, const RunState& run, ExtentMeasure measure, int s, double threshold) {
    double extent = 0.0;
    anomaly_extents(model, run, measure, s, std::span<const double>(&threshold, 1), std::span<double>(&extent, 1));
    return extent;
}

double output_spacing(double length) {
    for (const SpacingBand& band : kSpacingBands)
        if (length <= band.length) return band.spacing;
    throw_numerical_stop(stop_entry::kImplausibleLength, length);
}
