#include "model/travel_distance.hpp"

#include <cmath>

#include "core/constants.hpp"
#include "numerics/scalar.hpp"

namespace {

using varn::kPi;

// Midpoint rule solved by repeated substitution, moving away from the well on either side.
// Near the well the map's slope is close to 1 in magnitude and convergence is slow; for an
// absurdly strong flow it would take longer than any run can wait (or, with displacements
// beyond 10^12 m, never settle within 1 mm), so the substitution count is bounded.
double iterate_from(const CheckedInputs& in, double X, double dt, double w0) {
    const double regional = in.kf * in.j;
    const double d1 = sign_of(X) * (dt / in.ne) * (w0 / std::fabs(X) + regional);
    if (std::fabs(d1) <= varn::kNoMove) return 0.0;
    double d = 0.0;
    for (long pass = 1;; ++pass) {
        const double xm = X + d / 2;
        const double d_new = sign_of(xm) * (dt / in.ne) * (w0 / std::fabs(xm) + regional);
        if (std::fabs(std::fabs(d) - std::fabs(d_new)) <= varn::kNoMove) return d_new;
        if (!std::isfinite(d_new)) return d_new;  // NaN or an infinite speed (no porosity) ends it at once
        if (pass == varn::kMaxSubstitutions) return d_new;
        d = d_new;
    }
}

}  // namespace

// Source: the pore velocity on the axis of a well in uniform flow, the radial flow Q/(2·pi·H·x)
// superposed on the Darcy flux kf·j and divided by ne (as in Javandel & Tsang (1986), Ground
// Water 24(5), 616-625); the step's distance solved at the path's midpoint is the model's own.
double travel_distance(const CheckedInputs& in, double Q, double x0, double dt) {
    const double Bq = ((Q / in.H) / in.kf) / in.j;
    const double minus_xs = (-0.5 * Bq) / kPi;
    const double s = ((in.kf * in.j) * dt) / in.ne;
    const double K = (((Q * dt) / in.ne) / kPi) / in.H;
    const double w0 = ((Q * 0.5) / kPi) / in.H;

    if (x0 > varn::kWellZone) {
        // d = dt·v(x0 + d/2): the velocity at the middle of the path.
        const double p = 2 * x0 - s;
        const double q = -(2 * s * x0 + K);
        const double D = p * p / 4 - q;
        if (D > 0) return -p / 2 + std::sqrt(D);
        return iterate_from(in, x0, dt, w0);
    }
    if (x0 < -varn::kWellZone) {
        if (x0 <= minus_xs) return 0.0;  // at or beyond the upstream stagnation point
        // d = dt·v(x0 - d/2).
        const double p = -2 * x0 - s;
        const double q = 2 * s * x0 + K;
        const double D = p * p / 4 - q;
        if (D > 0) return -p / 2 + std::sqrt(D);
        return iterate_from(in, x0, dt, w0);
    }
    if (x0 <= minus_xs) return 0.0;
    // A parcel within 1 mm of the well starts 1 cm downstream of it.
    return iterate_from(in, varn::kWellStart, dt, w0);
}
