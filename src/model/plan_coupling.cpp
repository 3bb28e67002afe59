#include "model/plan_coupling.hpp"

#include <algorithm>
#include <cmath>

#include "core/constants.hpp"
#include "model/conduction_consistent.hpp"
#include "model/layers.hpp"
#include "model/step_length.hpp"

namespace {

// Time steps of the exchange column per period.
constexpr int kColumnSteps = 30;

}  // namespace

std::vector<double> filter_exchange_rates(const CheckedInputs& in, const Model& model) {
    const int nz = model.nz;
    const int top = model.nzA + 1;             // first filter layer
    const int bottom = model.nzA + model.nzH;  // last filter layer
    std::vector<double> rates(static_cast<std::size_t>(in.mon) + 1, 0.0);
    if (nz < 1 || top > bottom) return rates;
    const std::size_t n = static_cast<std::size_t>(nz) + 2;
    // Heat capacity per area (J/(m²·K)) of every layer and conductance (W/(m²·K)) of every face
    // k = 1..nz+1 (face k lies above layer k; face 1 the surface, face nz+1 the bottom).
    std::vector<double> cap(n, 0.0), g(n, 0.0), T(n, 0.0), a(n), b(n), c(n), d(n);
    for (int k = 1; k <= nz; ++k)
        cap[static_cast<std::size_t>(k)] = layer_capacity(in, model, k) * model.dz[static_cast<std::size_t>(k)];
    for (int k = 1; k <= nz + 1; ++k) g[static_cast<std::size_t>(k)] = vertical_conductance(in, model, 1, k);
    const double dt = step_length(in) * in.step / kColumnSteps;
    const auto held_now = [&] {
        double h = 0.0;
        for (int k = top; k <= bottom; ++k) h += cap[static_cast<std::size_t>(k)] * T[static_cast<std::size_t>(k)];
        return h;
    };
    // Source: Fourier's law across the faces above and below the filter section (the section's
    // own two half-cells in series); the surface and an open bottom stay at the undisturbed
    // temperature (change 0).
    const auto leaving = [&] {
        const double above = top > 1 ? T[static_cast<std::size_t>(top - 1)] : 0.0;
        const double below = bottom < nz ? T[static_cast<std::size_t>(bottom + 1)] : 0.0;
        return g[static_cast<std::size_t>(top)] * (T[static_cast<std::size_t>(top)] - above) +
               g[static_cast<std::size_t>(bottom + 1)] * (T[static_cast<std::size_t>(bottom)] - below);
    };
    for (int year = 0; year <= in.year; ++year) {
        const bool last = year == in.year;
        for (int m = 1; m <= in.mon; ++m) {
            const bool pumping = in.QB[static_cast<std::size_t>(m)] > varn::kTiny;
            const double change = model.TEB_change[static_cast<std::size_t>(m)];
            double flow = 0.0, held = 0.0;
            for (int st = 0; st < kColumnSteps; ++st) {
                // Source: backward Euler in time and the tridiagonal-matrix algorithm (Thomas 1949;
                // Patankar 1980, Numerical Heat Transfer and Fluid Flow, ch. 4); pumping holds the
                // filter layers at the change.
                for (int k = 1; k <= nz; ++k) {
                    const std::size_t i = static_cast<std::size_t>(k);
                    const bool fixed = pumping && k >= top && k <= bottom;
                    if (fixed) {
                        a[i] = 0.0;
                        b[i] = 1.0;
                        c[i] = 0.0;
                        d[i] = change;
                        continue;
                    }
                    const double up = g[i] * dt, down = g[i + 1] * dt;
                    a[i] = k > 1 ? -up : 0.0;
                    c[i] = k < nz ? -down : 0.0;
                    b[i] = cap[i] + up + down;
                    d[i] = cap[i] * T[i];
                }
                for (int k = 2; k <= nz; ++k) {
                    const std::size_t i = static_cast<std::size_t>(k);
                    const double w = a[i] / b[i - 1];
                    b[i] -= w * c[i - 1];
                    d[i] -= w * d[i - 1];
                }
                T[static_cast<std::size_t>(nz)] = d[static_cast<std::size_t>(nz)] / b[static_cast<std::size_t>(nz)];
                for (int k = nz - 1; k >= 1; --k) {
                    const std::size_t i = static_cast<std::size_t>(k);
                    T[i] = (d[i] - c[i] * T[i + 1]) / b[i];
                }
                if (last) {
                    flow += leaving();
                    held += held_now();
                }
            }
            if (!last) continue;
            const double rate = held != 0.0 ? flow / held : 0.0;
            rates[static_cast<std::size_t>(m)] = rate > 0.0 && std::isfinite(rate) ? rate : 0.0;
        }
    }
    return rates;
}

PlanReach plan_reach(const CheckedInputs& in, double extent, const std::optional<PairWell>& extraction) {
    double q_peak = 0.0;
    for (int m = 1; m <= in.mon; ++m) q_peak = std::max(q_peak, in.QB[static_cast<std::size_t>(m)]);
    const double q0 = in.kf * in.j;
    const double lambda = in.ne * in.lamb_W + (1 - in.ne) * in.lamb_H;
    // Source: conduction length sqrt(D·t) of a year (Carslaw & Jaeger 1959, ch. 2).
    const double spread = 3.0 * std::sqrt(lambda / in.cv * varn::kSecondsPerYear);
    // Source: thermal radius of a year's injection at the peak rate, sqrt(Cw·Q·t/(pi·C·H))
    // (Gringarten & Sauty 1975).
    const double radius = std::sqrt(in.cvw * q_peak * varn::kSecondsPerYear / (varn::kPi * in.cv * in.H));
    // Source: capture width Q/(q0·H) and upstream stagnation distance Q/(2·pi·q0·H) of a well in
    // uniform flow (Javandel & Tsang 1986).
    const double capture = q0 > 0.0 ? q_peak / (q0 * in.H) : HUGE_VAL;
    PlanReach r;
    r.half_width = std::min(0.6 * capture, 1.5 * radius) + spread;
    r.upstream = std::min(1.5 * capture / varn::kTwoPi, 1.5 * radius) + spread;
    // Downstream as far as the section finds the 1 K anomaly, with room for a wider plan, but not
    // beyond the output window.
    r.downstream = std::max({std::min(in.maxx_out, 1.5 * std::fabs(extent) + spread), r.upstream, r.half_width});
    if (extraction) {
        r.upstream = std::max(r.upstream, -extraction->x + spread);
        r.downstream = std::max(r.downstream, extraction->x + spread);
        r.half_width = std::max(r.half_width, std::fabs(extraction->y) + spread);
    }
    return r;
}

PlanSetup plan_setup(const CheckedInputs& in, const Model& model, const PlanGrid& grid,
                     const std::optional<PairWell>& extraction, const std::vector<double>& loss_rate) {
    PlanSetup s;
    // Source: bulk conductivity of the saturated aquifer, the porosity-weighted mean of water and
    // solid, as the section uses it.
    s.aquifer = {in.H, in.kf * in.j, in.cv, in.cvw, in.ne * in.lamb_W + (1 - in.ne) * in.lamb_H};
    s.spacing = grid.spacing;
    s.nx = grid.nx;
    s.ny = grid.ny;
    s.i_well = grid.i_well;
    if (extraction) {
        s.extraction = true;
        s.xe = extraction->x;
        s.ye = extraction->y;
    }
    s.mon = in.mon;
    s.years = in.year + 1;
    s.month_seconds = step_length(in) * in.step;
    s.rate = in.QB;
    s.change = model.TEB_change;
    s.loss_rate = loss_rate;
    return s;
}

std::string plan_method_line() {
    return "depth-averaged finite-volume heat transport over the filter section on square cells: flow of "
           "the regional Darcy flux plus the return well (and extraction well) as source and sink (Strack "
           "1989, superposition), face flows from the angle each face subtends; heat moved at q*Cw/C by "
           "implicit upwind advection (Patankar 1980, ch. 5) swept along falling head; conduction with the "
           "aquifer's bulk conductivity (Patankar 1980, ch. 4); heat to the layers above and below at the "
           "monthly rate of a column of the section's layers driven by the returned change";
}
