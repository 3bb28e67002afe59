#include "model/plume_estimate.hpp"

#include <cmath>

namespace {

// Passes of 1 m after which the estimate gives up: 1000 km of flow path, far beyond any plume
// of a single well. Without it the march would not end for a start temperature that overflows
// (it stays infinite) or one so far from T0 that it takes longer than any run can wait.
constexpr long kMaxPasses = 1000000;

}  // namespace

// Source: the heat-balance plume estimate the log names after Ingerle; we know no published
// form of it to cite, so it is stated here in full: a march in steps of 1 m of flow path.
PlumeEstimate ingerle_plume(double Q, double T_start, double T0, double alfa, double kf, double H, double j, double A,
                            double lamb_A, double cvw) {
    // Width of the band that the well's water fills in the regional flow, the flow per metre
    // of that width, and the heat-transfer coefficient of the unsaturated zone between the
    // surface and the upper quarter of the filter section.
    const double B0 = ((Q / kf) / H) / j;
    const double q = Q / B0;
    const double g = lamb_A / (0.25 * H + A);

    long n = 0;
    double T = T_start;
    double W = B0;
    double T_new;
    do {
        // One metre downstream: the band widens by t on each side and takes in groundwater at
        // T0, and exchanges heat with the surface at the mean of its entry and exit temperatures.
        const double t = std::tan(alfa);
        const double u = (t + W) * g / q / cvw;
        T_new = ((W - u / 2) * T + (u + 2 * t) * T0) / (W + 2 * t + u / 2);
        ++n;
        T = T_new;
        W = W + 2 * t;
        // An undefined temperature fails the comparison and ends the march.
    } while (std::fabs(T0 - T_new) >= 1 && n < kMaxPasses);

    PlumeEstimate result;
    result.length = static_cast<double>(n);
    result.width = W;
    return result;
}
