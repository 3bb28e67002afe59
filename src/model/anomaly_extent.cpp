#include "model/anomaly_extent.hpp"

#include <cmath>

#include "core/constants.hpp"
#include "numerics/scalar.hpp"
#include "core/log.hpp"

namespace {

// Deviation of column c from the undisturbed profile of step s over the filter layers:
// type 1 the largest single deviation, type 2 the deviation of the mean.
double deviation(const Gw& gw, int type, int s, int c) {
    const int k_first = gw.nzA + 1;
    const int k_last = gw.nzA + gw.nzH;
    if (type == 1) {
        double m = 0.0;
        for (int k = k_first; k <= k_last; ++k) m = max2(m, std::fabs(gw.temp_xz(c, k) - gw.temp_ground(s, k)));
        return m;
    }
    double sum_t = 0.0;
    double sum_g = 0.0;
    for (int k = k_first; k <= k_last; ++k) {
        sum_t += gw.temp_xz(c, k);
        sum_g += gw.temp_ground(s, k);
    }
    return std::fabs(sum_t - sum_g) / gw.nzH;
}

// Bands of the output spacing: anomalies up to `length` metres get `spacing` metres.
struct SpacingBand {
    double length;
    double spacing;
};
constexpr SpacingBand kSpacingBands[] = {{50, 1}, {150, 2}, {300, 5}, {1000, 10}, {2500, 20}, {10000, 50}};

}  // namespace

double anomaly_extent(const Gw& gw, int type, int s) {
    const double limit = varn::kAnomalyThreshold;
    int e = -1;
    double f = 0.0;
    double d = 0.0;
    // Scan from the column just upstream of the well; e ends as the last column reaching 1 K.
    if (gw.ncol_up <= gw.ncol - 1) {
        double m_next = deviation(gw, type, s, gw.ncol_up);
        for (int c = gw.ncol_up; c <= gw.ncol - 1; ++c) {
            const double m_c = m_next;
            m_next = deviation(gw, type, s, c + 1);
            if (m_c >= limit) {
                f = m_c;
                d = m_next;
                e = c;
            }
        }
    }
    const double* xs = step_centres(gw, s);
    // The anomaly reaches the downstream end of the section: its extent cannot be measured.
    if (f > limit && e + gw.ncol_up >= gw.ncol - 1) return -xs[e];
    if (f < limit) return -1.0;
    // Both the last column and the next one sit exactly at 1 K: the column's own position.
    if (f == d) return xs[e];
    return xs[e] + (f - limit) / (f - d) * (xs[e + 1] - xs[e]);
}

double output_spacing(Gw& gw, double length) {
    for (const SpacingBand& band : kSpacingBands)
        if (length <= band.length) return band.spacing;
    log_fatal(gw, "\n0 L\xE4nge der Temperaturanomalie unrealistisch = %lf", length);
}
