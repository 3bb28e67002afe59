#include "model/plan_coupling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/constants.hpp"
#include "model/conduction_consistent.hpp"
#include "model/layers.hpp"
#include "model/step_length.hpp"

double filter_exchange_rate(const Gw& gw) {
    const int top = gw.nzA + 1;          // first filter layer
    const int bottom = gw.nzA + gw.nzH;  // last filter layer
    const double* dx = step_widths(gw, gw.istep);
    const auto change = [&gw](int c, int k) { return gw.temp_xz(c, k) - gw.temp_ground(gw.istep, k); };
    double flow = 0.0, held = 0.0;
    for (int c = 1; c <= gw.ncol; ++c) {
        const double w = std::fabs(dx[c]);
        // Source: Fourier's law across the faces above and below the filter section, with the
        // conductances of the section's own consistent form (two half-cells in series).
        flow += w * (vertical_conductance(gw, c, top) * (change(c, top) - change(c, top - 1)) +
                     vertical_conductance(gw, c, bottom + 1) * (change(c, bottom) - change(c, bottom + 1)));
        for (int k = top; k <= bottom; ++k) held += w * layer_capacity(gw, k) * gw.dz[static_cast<std::size_t>(k)] * change(c, k);
    }
    if (!(std::fabs(held) > 0.0)) return 0.0;
    const double rate = flow / held;
    if (!(rate > 0.0) || !std::isfinite(rate)) return 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", rate);
    return std::strtod(text, nullptr);
}

PlanReach plan_reach(const Gw& gw, double extent, const std::optional<PairWell>& extraction) {
    double q_peak = 0.0;
    for (int m = 1; m <= gw.mon; ++m) q_peak = std::max(q_peak, gw.QB[static_cast<std::size_t>(m)]);
    const double q0 = gw.kf * gw.j;
    const double lambda = gw.ne * gw.lamb_W + (1 - gw.ne) * gw.lamb_H;
    // Source: conduction length sqrt(D·t) of a year (Carslaw & Jaeger 1959, section 2.4).
    const double spread = 3.0 * std::sqrt(lambda / gw.cv * varn::kSecondsPerYear);
    // Source: thermal radius of a year's injection at the peak rate, sqrt(Cw·Q·t/(pi·C·H))
    // (Gringarten & Sauty 1975).
    const double radius = std::sqrt(gw.cvw * q_peak * varn::kSecondsPerYear / (varn::kPi * gw.cv * gw.H));
    // Source: capture width Q/(q0·H) and upstream stagnation distance Q/(2·pi·q0·H) of a well in
    // uniform flow (Javandel & Tsang 1986).
    const double capture = q0 > 0.0 ? q_peak / (q0 * gw.H) : HUGE_VAL;
    PlanReach r;
    r.half_width = std::min(0.6 * capture, 1.5 * radius) + spread;
    r.upstream = std::min(1.5 * capture / varn::kTwoPi, 1.5 * radius) + spread;
    // Downstream as far as the section finds the 1 K anomaly, with room for a wider plan, but not
    // beyond the output window.
    r.downstream = std::max({std::min(gw.maxx_out, 1.5 * std::fabs(extent) + spread), r.upstream, r.half_width});
    if (extraction) {
        r.upstream = std::max(r.upstream, -extraction->x + spread);
        r.downstream = std::max(r.downstream, extraction->x + spread);
        r.half_width = std::max(r.half_width, std::fabs(extraction->y) + spread);
    }
    return r;
}

PlanSetup plan_setup(const Gw& gw, const PlanGrid& grid, const std::optional<PairWell>& extraction,
                     const std::vector<double>& loss_rate) {
    PlanSetup s;
    // Source: bulk conductivity of the saturated aquifer, the porosity-weighted mean of water and
    // solid, as the section uses it.
    s.aquifer = {gw.H, gw.kf * gw.j, gw.cv, gw.cvw, gw.ne * gw.lamb_W + (1 - gw.ne) * gw.lamb_H};
    s.spacing = grid.spacing;
    s.nx = grid.nx;
    s.ny = grid.ny;
    s.i_well = grid.i_well;
    if (extraction) {
        s.extraction = true;
        s.xe = extraction->x;
        s.ye = extraction->y;
    }
    s.mon = gw.mon;
    s.years = gw.year + 1;
    s.month_seconds = step_length(gw) * gw.step;
    s.rate = gw.QB;
    s.change = gw.TEB_change;
    s.loss_rate = loss_rate;
    return s;
}

std::string plan_method_line() {
    return "depth-averaged finite-volume heat transport over the filter section on square cells: flow of "
           "the regional Darcy flux plus the return well (and extraction well) as source and sink (Strack "
           "1989, superposition), face flows from the angle each face subtends; heat moved at q*Cw/C by "
           "implicit upwind advection (Patankar 1980, 5.2) swept along falling head; conduction with the "
           "aquifer's bulk conductivity (Patankar 1980, 4.2); heat to the layers above and below at the "
           "rate the vertical section gives each month";
}
