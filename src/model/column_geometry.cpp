#include "model/column_geometry.hpp"

#include <cmath>
#include <cstddef>

#include "core/constants.hpp"
#include "model/travel_distance.hpp"
#include "model/step_length.hpp"
#include "numerics/scalar.hpp"
#include "core/log.hpp"

namespace {

// Upstream columns are followed only to this fraction of the distance from the well to
// the upstream stagnation point at the peak flow.
constexpr double kUpstreamReach = 0.7;
// Start values of the running extremes of the column centres (m).
constexpr double kNoLow = 1000000.0;
constexpr double kNoHigh = -1000000.0;

// Columns of a pumping month: downstream from the well, then upstream from just before it.
void lay_out_pumping(Gw& gw, int s, double rate, double dt_step) {
    double* dx = gw.dx_step.row(s);
    double* xs = gw.x_step.row(s);
    double x = 0.0;
    for (int c = gw.ncol_up + 1; c <= gw.ncol; ++c) {
        const double r = travel_distance(gw, rate, x, dt_step);
        dx[c] = r;
        xs[c] = x + 0.5 * r;  // a column's centre lies half its travel from its start
        x = x + r;
    }
    x = varn::kUpstreamChainStart;
    for (int c = gw.ncol_up; c >= 1; --c) {
        const double r = travel_distance(gw, rate, x, dt_step);
        dx[c] = r;
        xs[c] = x + 0.5 * r;
        x = x + r;
    }
}

// Columns of an idle month: regional flow only, equal widths, the first downstream column
// centred half a width downstream of the well.
void lay_out_idle(Gw& gw, int s, double dt_step) {
    const double d = gw.kf * gw.j * dt_step / gw.ne;
    double* dx = gw.dx_step.row(s);
    double* xs = gw.x_step.row(s);
    xs[0] = -gw.ncol_up * d - 0.5 * d;
    for (int c = 1; c <= gw.ncol; ++c) {
        dx[c] = d;
        xs[c] = xs[c - 1] + d;
    }
}

}  // namespace

int upstream_columns(const Gw& gw, double dt_step) {
    const double x_up_limit = ((-0.5 * gw.Bmax) / varn::kPi) * kUpstreamReach;
    const double peak_rate = gw.Bmax * gw.H * gw.kf * gw.j;
    double x = varn::kUpstreamChainStart;
    int count = 0;
    if (x >= x_up_limit) {
        for (;;) {
            const double r = travel_distance(gw, peak_rate, x, dt_step);
            ++count;
            if (count == varn::kMaxUpstreamColumns || r >= 0) break;  // capped, or no longer moving upstream
            x = x + r;
            if (x < x_up_limit) break;
        }
    }
    return count;
}

int column_geometry(Gw& gw) {
    const double dt_step = step_length(gw);
    const int ncol = gw.ncol;

    for (int s = 1; s <= gw.nstep_year; ++s) {
        double* dx = gw.dx_step.row(s);
        for (int c = 0; c <= ncol + 1; ++c) dx[c] = 0.0;
    }

    gw.ncol_up = upstream_columns(gw, dt_step);
    // A short calendar with a strong well: the upstream chain would not fit into the columns.
    if (gw.ncol_up > ncol)
        return log_error(gw, 1, "\n0 Fehler im Grid Festlegung gw.ncol_up > gw.ncol    = %d > %d\n", gw.ncol_up,
                         ncol);

    double x_lo = kNoLow;
    double x_hi = kNoHigh;
    int s = 0;
    for (int m = 1; m <= gw.mon; ++m) {
        const double rate = gw.QB[static_cast<std::size_t>(m)];
        for (int is = 1; is <= gw.step; ++is) {
            ++s;
            if (is > 1) {
                // Every step of a month has the layout of its first step.
                for (int c = 0; c <= ncol + 1; ++c) {
                    gw.dx_step(c, s) = gw.dx_step(c, s - 1);
                    gw.x_step(c, s) = gw.x_step(c, s - 1);
                }
            } else if (rate >= varn::kTiny) {
                lay_out_pumping(gw, s, rate, dt_step);
            } else {
                lay_out_idle(gw, s, dt_step);
            }
            x_lo = min2(x_lo, gw.x_step(1, s));
            x_hi = max2(x_hi, gw.x_step(ncol, s));
        }
    }

    // Unset window limits span every column centre of the year.
    if (std::fabs(gw.minx_out) < varn::kTiny) gw.minx_out = x_lo;
    if (std::fabs(gw.maxx_out) < varn::kTiny) gw.maxx_out = x_hi;

    // The step before the first step of a year is the year's last step.
    for (int c = 1; c <= ncol; ++c) {
        gw.dx_step(c, 0) = gw.dx_step(c, gw.nstep_year);
        gw.x_step(c, 0) = gw.x_step(c, gw.nstep_year);
    }
    return 0;
}
