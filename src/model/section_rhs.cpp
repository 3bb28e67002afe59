/*
 * Computes the section's conduction slopes cell by cell straight from the formula, forming the
 * face factors anew on each call. The slopes are reset before the state is read, so dydt must not
 * overlap y.
 */
#include "model/section_rhs.hpp"

#include <cmath>

#include "core/constants.hpp"
#include "numerics/scalar.hpp"

void rhs_section_reference(const Model& model, const RunState& run, const double* y, double* dydt) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    const GridArray& D = model.diff_xz;
    const double* dx = step_widths(model, run.istep);
    const std::vector<double>& dz = model.dz;
    const auto T = [&](int c, int k) { return y[section_slot(ncol, c, k)]; };
    for (int k = 0; k <= nz + 1; ++k)
        for (int c = 0; c <= ncol + 1; ++c) dydt[section_slot(ncol, c, k)] = -0.0;
    for (int k = 1; k <= nz; ++k) {
        for (int c = 1; c <= ncol; ++c) {
            const double t = T(c, k);
            const double w_west = std::fabs(dx[c - 1]) + std::fabs(dx[c]);
            const double w_east = std::fabs(dx[c]) + std::fabs(dx[c + 1]);
            // Two cells with coefficient 3 and width 2 give 4·9/6 = 6, over 4 is 1.5 per kelvin of
            // difference.
            const double west =
                w_west > varn::kMinPairWidth ? harmonic2(D(c - 1, k), D(c, k)) / w_west * (T(c - 1, k) - t) : 0.0;
            const double east =
                w_east > varn::kMinPairWidth ? harmonic2(D(c, k), D(c + 1, k)) / w_east * (T(c + 1, k) - t) : 0.0;
            // For k = 1 this reads layer 0 and below for k = nz layer nz+1, so D and dz need
            // entries there.
            const double upper = harmonic2(D(c, k - 1), D(c, k)) / (dz[k - 1] + dz[k]) * (T(c, k - 1) - t);
            const double lower = harmonic2(D(c, k), D(c, k + 1)) / (dz[k] + dz[k + 1]) * (T(c, k + 1) - t);
            // Rounding depends on the grouping, so reordering these terms can change the last
            // bits.
            dydt[section_slot(ncol, c, k)] = west + east + upper + lower;
        }
    }
}
