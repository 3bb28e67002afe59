#include "model/plan_field.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <utility>

#include "core/constants.hpp"

namespace {

std::size_t sz(long long n) { return static_cast<std::size_t>(n); }

// Cells of water the well may fill in one time step (see compute_plan_field).
constexpr double kWellCourant = 20.0;

// The spacing rounded up to 1, 2, 2.5 or 5 times a power of ten, so that the grid's lines fall on
// round distances from the well.
double round_spacing(double h) {
    if (!(h > 0.0)) return 1.0;
    const double p = std::pow(10.0, std::floor(std::log10(h)));
    for (const double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (f * p >= h * (1.0 - 1e-12)) return f * p;
    return 10.0 * p;
}

// Source: the flow of a point source of unit rate through a straight face is the angle the face
// subtends at the source over 2·pi (Strack 1989, Groundwater Mechanics, ch. 3 (the stream
// function of a well, Psi = Q·theta/(2·pi))). a and b are the face's ends as seen from the
// source; positive when the water crosses the face from its right to its left going from a to b.
double subtended_share(double ax, double ay, double bx, double by) {
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by) / varn::kTwoPi;
}

// The flow through every face of the grid for a rate of 1 m³/s at the return well minus the
// same at the extraction well (when there is one), and the regional part. fx: faces normal to
// x, west face of cell i at [j·(nx+1) + i], positive downstream; fy: faces normal to y, south
// face of cell (i, j) at [j·nx + i], positive to the left.
struct Faces {
    std::vector<double> well_x, well_y;  // per 1 m³/s
    double regional_x = 0.0;             // m³/s through every face normal to x
};

Faces face_flows(const PlanSetup& s) {
    const int nx = s.nx, ny = s.ny, j0 = ny / 2;
    const double h = s.spacing;
    // Face positions as (whole number +- 0.5)·h, so that faces mirrored about the centre row lie
    // at exactly opposite positions.
    const auto along = [&](int i, double side) { return (static_cast<double>(i - s.i_well) + side) * h; };
    const auto across = [&](int j, double side) { return (static_cast<double>(j - j0) + side) * h; };
    Faces f;
    f.well_x.assign(sz(static_cast<long long>(nx + 1) * ny), 0.0);
    f.well_y.assign(sz(static_cast<long long>(nx) * (ny + 1)), 0.0);
    // Source: uniform flow q0 over the face's area H·h (Darcy 1856).
    f.regional_x = s.aquifer.q0 * s.aquifer.H * h;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double xf = along(i, -0.5);
            const double y0 = across(j, -0.5), y1 = across(j, 0.5);
            // Crossing downstream (+x) is to the left of the way from (xf, y0) to (xf, y1) seen
            // from a source upstream: the share of the way from (xf, y1) to (xf, y0), negated.
            double v = -subtended_share(xf, y1, xf, y0);
            if (s.extraction) v += subtended_share(xf - s.xe, y1 - s.ye, xf - s.xe, y0 - s.ye);
            f.well_x[sz(static_cast<long long>(j) * (nx + 1) + i)] = v;
        }
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double yf = across(j, -0.5);
            const double x0 = along(i, -0.5), x1 = along(i, 0.5);
            // Crossing to the left (+y): the share of the way from (x1, yf) to (x0, yf).
            double v = subtended_share(x1, yf, x0, yf);
            if (s.extraction) v -= subtended_share(x1 - s.xe, yf - s.ye, x0 - s.xe, yf - s.ye);
            f.well_y[sz(static_cast<long long>(j) * nx + i)] = v;
        }
    return f;
}

// One period's flow: the face flows for its rate and the cells in the order of falling head, in
// which the implicit upwind sweep meets a cell after the cells its water comes from.
// One cell of the sweep, in the order of the sweep: the cell, its four neighbours (west, east,
// south, north; the index one past the last cell, which holds 0, for ground beyond the grid or a
// face that brings nothing) with the flow each brings in (m³/s), and the flows leaving at the
// cell's old value (to neighbours swept before it) and at its new one (to neighbours swept
// after it, out of the grid and into the extraction well), and the well's rate in its cell.
struct SweepCell {
    int c = 0;
    int nb[4] = {0, 0, 0, 0};
    int side[4] = {0, 0, 0, 0};  // the four neighbours for conduction (the 0 entry beyond the grid)
    double in[4] = {0.0, 0.0, 0.0, 0.0};
    double explicit_out = 0.0, implicit_out = 0.0, well = 0.0;
};

struct PeriodFlow {
    std::vector<double> fx, fy;  // m³/s
    std::vector<int> order;      // cells, head falling
    std::vector<int> rank;       // position of each cell in order
    std::vector<SweepCell> sweep;
    std::vector<std::pair<int, double>> edge;  // cells with flow out of the grid (m³/s)
    double rate = 0.0;
};

// Source: discharge potential of uniform flow with a source and a sink (Strack 1989, Groundwater
// Mechanics, ch. 3, superposed): Phi = -q0·x - Q/(4·pi·H)·ln(r_r²) + Q/(4·pi·H)·ln(r_e²); head falls along the flow.
void period_flow(const PlanSetup& s, const Faces& f, const std::vector<double>& xc, const std::vector<double>& yc,
                 double rate, PeriodFlow& p) {
    const int nx = s.nx, ny = s.ny;
    p.rate = rate;
    p.fx.resize(f.well_x.size());
    p.fy.resize(f.well_y.size());
    for (std::size_t k = 0; k < f.well_x.size(); ++k) p.fx[k] = f.regional_x + rate * f.well_x[k];
    for (std::size_t k = 0; k < f.well_y.size(); ++k) p.fy[k] = rate * f.well_y[k];
    const std::size_t n = sz(static_cast<long long>(nx) * ny);
    std::vector<double> head(n);
    const double c = rate / (2.0 * varn::kTwoPi * s.aquifer.H);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double x = xc[sz(i)], y = yc[sz(j)];
            double phi = -s.aquifer.q0 * x;
            if (rate > 0.0) {
                const double r2 = x * x + y * y;
                phi -= r2 > 0.0 ? c * std::log(r2) : -HUGE_VAL;
                if (s.extraction) {
                    const double e2 = (x - s.xe) * (x - s.xe) + (y - s.ye) * (y - s.ye);
                    phi += e2 > 0.0 ? c * std::log(e2) : -HUGE_VAL;
                }
            }
            head[sz(static_cast<long long>(j) * nx + i)] = phi;
        }
    p.order.resize(n);
    std::iota(p.order.begin(), p.order.end(), 0);
    std::sort(p.order.begin(), p.order.end(), [&head](int a, int b) {
        const double ha = head[sz(a)], hb = head[sz(b)];
        return ha > hb || (ha == hb && a < b);
    });
    p.rank.resize(n);
    for (std::size_t k = 0; k < n; ++k) p.rank[sz(p.order[k])] = static_cast<int>(k);
}

// Lays out the sweep of a period from its face flows and order (see SweepCell).
void build_sweep(const PlanSetup& s, int well_cell, int sink_cell, PeriodFlow& p) {
    const int nx = s.nx, ny = s.ny;
    const int none = nx * ny;  // the cell that holds 0
    const std::size_t row = sz(nx + 1);
    p.sweep.assign(p.order.size(), SweepCell{});
    p.edge.clear();
    for (std::size_t k = 0; k < p.order.size(); ++k) {
        const int c = p.order[k];
        const int i = c % nx, j = c / nx, my = p.rank[sz(c)];
        SweepCell& q = p.sweep[k];
        q.c = c;
        const double out[4] = {
            -p.fx[sz(static_cast<long long>(j) * row + i)], p.fx[sz(static_cast<long long>(j) * row + i + 1)],
            -p.fy[sz(static_cast<long long>(j) * nx + i)], p.fy[sz(static_cast<long long>(j + 1) * nx + i)]};
        const int nb[4] = {i > 0 ? c - 1 : -1, i < nx - 1 ? c + 1 : -1, j > 0 ? c - nx : -1, j < ny - 1 ? c + nx : -1};
        double edge = 0.0;
        for (int f = 0; f < 4; ++f) {
            q.nb[f] = none;
            q.side[f] = nb[f] >= 0 ? nb[f] : none;
            if (out[f] > 0.0) {
                // A neighbour already swept took this cell's old value: so does the cell.
                if (nb[f] >= 0 && p.rank[sz(nb[f])] < my) {
                    q.explicit_out += out[f];
                } else {
                    q.implicit_out += out[f];
                    if (nb[f] < 0) edge += out[f];
                }
            } else if (out[f] < 0.0 && nb[f] >= 0) {
                // The upwind neighbour's value as it stands: new when already swept, old otherwise.
                q.nb[f] = nb[f];
                q.in[f] = -out[f];
            }
        }
        if (p.rate > 0.0 && c == well_cell) q.well = p.rate;
        if (p.rate > 0.0 && c == sink_cell) q.implicit_out += p.rate;
        if (edge > 0.0) p.edge.emplace_back(c, edge);
    }
}

// The cell that holds the point (x, y), or -1 outside the grid.
int cell_at(const PlanSetup& s, const std::vector<double>& xc, const std::vector<double>& yc, double x, double y) {
    const double h = s.spacing;
    const double u = std::floor((x - (xc[0] - 0.5 * h)) / h);
    const double v = std::floor((y - (yc[0] - 0.5 * h)) / h);
    // Compared as doubles first: a point far off the grid has no int column.
    if (!(u >= 0.0 && u < s.nx && v >= 0.0 && v < s.ny)) return -1;
    return static_cast<int>(v) * s.nx + static_cast<int>(u);
}

void centres(const PlanSetup& s, std::vector<double>& xc, std::vector<double>& yc) {
    xc.resize(sz(s.nx));
    yc.resize(sz(s.ny));
    const int j0 = s.ny / 2;
    for (int i = 0; i < s.nx; ++i) xc[sz(i)] = static_cast<double>(i - s.i_well) * s.spacing;
    for (int j = 0; j < s.ny; ++j) yc[sz(j)] = static_cast<double>(j - j0) * s.spacing;
}

}  // namespace

double plan_cells(double upstream, double downstream, double half_width, double spacing) {
    return (std::ceil(upstream / spacing) + std::ceil(downstream / spacing) + 1.0) *
           (2.0 * std::ceil(half_width / spacing) + 1.0);
}

PlanGrid plan_grid(double upstream, double downstream, double half_width, double spacing) {
    PlanGrid g;
    g.spacing = spacing > 0.0 ? spacing
                              : round_spacing(std::sqrt((upstream + downstream) * 2.0 * half_width / kPlanTargetCells));
    g.i_well = static_cast<int>(std::ceil(upstream / g.spacing));
    g.nx = g.i_well + static_cast<int>(std::ceil(downstream / g.spacing)) + 1;
    g.ny = 2 * static_cast<int>(std::ceil(half_width / g.spacing)) + 1;
    return g;
}

PlanResult compute_plan_field(const PlanSetup& s) {
    const int nx = s.nx, ny = s.ny, mon = s.mon;
    const std::size_t n = sz(static_cast<long long>(nx) * ny);
    const double h = s.spacing;
    const PlanAquifer& a = s.aquifer;
    PlanResult r;
    r.nx = nx;
    r.ny = ny;
    r.mon = mon;
    r.spacing = h;
    centres(s, r.x, r.y);
    r.dT.assign(sz(static_cast<long long>(mon)) * n, 0.0);

    const Faces faces = face_flows(s);
    const int well_cell = s.i_well + (ny / 2) * nx;
    const int sink_cell = s.extraction ? cell_at(s, r.x, r.y, s.xe, s.ye) : -1;
    std::vector<PeriodFlow> flows(sz(mon) + 1);
    for (int m = 1; m <= mon; ++m) {
        // Periods with the same rate share their flow (most calendars repeat rates).
        bool shared = false;
        for (int k = 1; k < m && !shared; ++k)
            if (flows[sz(k)].rate == s.rate[sz(m)]) {
                flows[sz(m)] = flows[sz(k)];
                shared = true;
            }
        if (!shared) {
            period_flow(s, faces, r.x, r.y, s.rate[sz(m)], flows[sz(m)]);
            build_sweep(s, well_cell, sink_cell, flows[sz(m)]);
        }
    }

    const double V = h * h * a.H;  // m³ per cell
    // Time step: conduction explicit within its stability limit (Patankar 1980, Numerical Heat Transfer and Fluid Flow, ch. 4:
    // dt <= C·h²/(4·lambda) for the five-point balance) and the regional flow moving at most one
    // cell per step at the heat's velocity q0·Cw/C, so that the implicit upwind sweep keeps its
    // numerical spreading near that of the explicit scheme.
    double dt_max = s.month_seconds;
    if (a.lambda > 0.0) dt_max = std::min(dt_max, 0.9 * a.C * h * h / (4.0 * a.lambda));
    if (a.q0 > 0.0) dt_max = std::min(dt_max, h * a.C / (a.Cw * a.q0));
    // The well's own flow: the water of a step fills at most kWellCourant cells, so that the
    // radial front, a few cells out, moves less than a cell per step.
    double q_peak = 0.0;
    for (int m = 1; m <= mon; ++m) q_peak = std::max(q_peak, s.rate[sz(m)]);
    if (q_peak > 0.0) dt_max = std::min(dt_max, kWellCourant * a.C * V / (a.Cw * q_peak));
    const int steps = std::max(1, static_cast<int>(std::ceil(s.month_seconds / dt_max)));
    const double dt = s.month_seconds / steps;
    r.most_steps = steps;
    const double adv = dt * a.Cw / (a.C * V);           // 1/(m³/s): temperature change per flow and step
    const double cond = dt * a.lambda / (a.C * h * h);  // conduction factor of a face
    const double edge_conductance = a.lambda * a.H;     // W/K through a face to the undisturbed ground

    // Entry n holds 0: the undisturbed ground beyond the grid.
    std::vector<double> T(n + 1, 0.0), before(n + 1, 0.0);
    const double heat = a.Cw * dt;  // J per (m³/s·K) in a step
    for (int year = 1; year <= s.years; ++year) {
        const bool last = year == s.years;
        double held_start = 0.0;
        if (last)
            for (std::size_t k = 0; k < n; ++k) held_start += T[k];
        for (int m = 1; m <= mon; ++m) {
            const PeriodFlow& p = flows[sz(m)];
            const double Q = p.rate;
            const double change = s.change[sz(m)];
            const double loss = s.loss_rate.empty() ? 0.0 : s.loss_rate[sz(m)];
            const double diag0 = 1.0 + dt * loss;
            for (int st = 0; st < steps; ++st) {
                // Conduction from the old field (a flux shared by both cells of a face); the
                // ground beyond the grid stays undisturbed.
                std::copy(T.begin(), T.end(), before.begin());
                if (last) {
                    // Conduction across the edges of the grid.
                    double edge = 0.0;
                    for (int j = 0; j < ny; ++j)
                        edge += T[sz(static_cast<long long>(j) * nx)] + T[sz(static_cast<long long>(j) * nx + nx - 1)];
                    for (int i = 0; i < nx; ++i) edge += T[sz(i)] + T[sz(static_cast<long long>(ny - 1) * nx + i)];
                    r.budget.boundary -= dt * edge_conductance * edge;
                }
                // Source: implicit upwind advection (Patankar 1980, ch. 5, the upwind scheme; backward Euler),
                // swept from high to low head so that each cell takes its upwind neighbours'
                // new values. The well's water enters at its change, the extraction well's and
                // the edge's outflow leave at the cell's new value.
                double* Tp = T.data();
                const double* Tb = before.data();
                for (const SweepCell& q : p.sweep) {
                    const double old = Tp[q.c];
                    const double conducted = cond * (((Tb[q.side[0]] - old) + (Tb[q.side[1]] - old)) +
                                                     ((Tb[q.side[2]] - old) + (Tb[q.side[3]] - old)));
                    const double gain = ((q.in[0] * Tp[q.nb[0]] + q.in[1] * Tp[q.nb[1]]) +
                                         (q.in[2] * Tp[q.nb[2]] + q.in[3] * Tp[q.nb[3]])) +
                                        q.well * change;
                    Tp[q.c] = (old + adv * (gain - q.explicit_out * old) + conducted) / (diag0 + adv * q.implicit_out);
                }
                if (last) {
                    if (Q > 0.0) r.budget.well += heat * Q * change;
                    if (Q > 0.0 && sink_cell >= 0) r.budget.extracted -= heat * Q * T[sz(sink_cell)];
                    for (const auto& [c, out] : p.edge) r.budget.boundary -= heat * out * T[sz(c)];
                    double held = 0.0;
                    for (std::size_t k = 0; k < n; ++k) held += T[k];
                    r.budget.vertical -= dt * loss * a.C * V * held;
                }
            }
            if (last)
                std::copy(T.begin(), T.begin() + static_cast<long>(n), r.dT.begin() + static_cast<long>(sz(m - 1) * n));
        }
        if (last) {
            double held_end = 0.0;
            for (std::size_t k = 0; k < n; ++k) held_end += T[k];
            r.budget.stored = a.C * V * (held_end - held_start);
        }
    }
    return r;
}

namespace {

// Value of month m at row j and distance x along the flow (linear between columns), and
// whether x lies on the grid.
bool value_at(const PlanResult& r, int m, int j, double x, double& v) {
    const double u = (x - r.x[0]) / r.spacing;
    if (u < 0.0 || u > static_cast<double>(r.nx - 1)) return false;
    int i = static_cast<int>(std::floor(u));
    if (i >= r.nx - 1) i = r.nx - 2;
    if (i < 0) {
        v = r.value(m, j, 0);
        return true;
    }
    const double f = u - i;
    v = (1.0 - f) * r.value(m, j, i) + f * r.value(m, j, i + 1);
    return true;
}

// Farthest reach (m, >= 0) from the centre row towards +y (dir 1) or -y (dir -1) of the zone.
double reach(const PlanResult& r, int m, double x, double threshold, bool warm, int dir, bool* at_edge) {
    const int j0 = r.ny / 2;
    const auto inside = [&](double v) { return warm ? v >= threshold : v <= -threshold; };
    const auto level = [&](double v) { return warm ? v - threshold : -v - threshold; };
    double last_in = -1.0;
    double prev = 0.0;
    bool prev_in = false;
    for (int k = 0; k <= r.ny / 2; ++k) {
        const int j = j0 + dir * k;
        double v = 0.0;
        if (!value_at(r, m, j, x, v)) return 0.0;
        const bool in = inside(v);
        if (in) {
            last_in = static_cast<double>(k) * r.spacing;
            if (k == r.ny / 2 && at_edge != nullptr) *at_edge = true;
        } else if (prev_in) {
            // Source: linear interpolation of the crossing between two cell centres.
            const double a = level(prev), b = level(v);
            last_in = (static_cast<double>(k - 1) + a / (a - b)) * r.spacing;
        }
        prev = v;
        prev_in = in;
    }
    return last_in < 0.0 ? 0.0 : last_in;
}

}  // namespace

double plan_half_width(const PlanResult& r, int m, double x, double threshold, bool warm, bool* at_edge) {
    return std::max(reach(r, m, x, threshold, warm, 1, at_edge), reach(r, m, x, threshold, warm, -1, at_edge));
}

double plan_full_width(const PlanResult& r, int m, double threshold, bool warm, bool* at_edge) {
    double widest = 0.0;
    const int j0 = r.ny / 2;
    const auto inside = [&](double v) { return warm ? v >= threshold : v <= -threshold; };
    for (int i = 0; i < r.nx; ++i) {
        const double x = r.x[sz(i)];
        // A column whose centre row is outside the zone adds the rows either side that are in it.
        double left = reach(r, m, x, threshold, warm, 1, at_edge);
        double right = reach(r, m, x, threshold, warm, -1, at_edge);
        if (!inside(r.value(m, j0, i)) && left == 0.0 && right == 0.0) continue;
        widest = std::max(widest, left + right);
    }
    return widest;
}

double plan_recirculated_share(const PlanSetup& s, int m) {
    if (!s.extraction || !(s.rate[sz(m)] > 0.0)) return 0.0;
    std::vector<double> xc, yc;
    centres(s, xc, yc);
    const Faces faces = face_flows(s);
    PeriodFlow p;
    period_flow(s, faces, xc, yc, s.rate[sz(m)], p);
    const int nx = s.nx, ny = s.ny;
    const std::size_t row = sz(nx + 1);
    const int well_cell = s.i_well + (ny / 2) * nx;
    const int sink_cell = cell_at(s, xc, yc, s.xe, s.ye);
    if (sink_cell < 0) return 0.0;
    const double Q = p.rate;
    // The steady share of returned water in each cell: what flows in, over what flows out
    // (advection only), swept in the order of falling head until it no longer changes.
    std::vector<double> f(sz(static_cast<long long>(nx) * ny), 0.0);
    double share = 0.0;
    for (int sweep = 0; sweep < 500; ++sweep) {
        double moved = 0.0;
        for (const int c : p.order) {
            const int i = c % nx, j = c / nx;
            const double fw = p.fx[sz(static_cast<long long>(j) * row + i)];
            const double fe = p.fx[sz(static_cast<long long>(j) * row + i + 1)];
            const double fs = p.fy[sz(static_cast<long long>(j) * nx + i)];
            const double fn = p.fy[sz(static_cast<long long>(j + 1) * nx + i)];
            double in = 0.0, inflow = 0.0, outflow = 0.0;
            const auto face = [&](double out, int nb) {
                if (out > 0.0) {
                    outflow += out;
                } else if (out < 0.0) {
                    inflow += -out;
                    if (nb >= 0) in += -out * f[sz(nb)];
                }
            };
            face(-fw, i > 0 ? c - 1 : -1);
            face(fe, i < nx - 1 ? c + 1 : -1);
            face(-fs, j > 0 ? c - nx : -1);
            face(fn, j < ny - 1 ? c + nx : -1);
            if (c == well_cell) in += Q;
            if (c == sink_cell) outflow += Q;
            const double v = outflow > 0.0 ? in / outflow : 0.0;
            moved = std::max(moved, std::fabs(v - f[sz(c)]));
            f[sz(c)] = std::min(1.0, v);
        }
        share = f[sz(sink_cell)];
        if (moved < 1e-13) break;
    }
    return share;
}
