#include "model/plan_view_tools.hpp"

#include <cmath>
#include <vector>

#include "core/constants.hpp"
#include "model/conduction_form.hpp"
#include "numerics/heun.hpp"
#include "numerics/scalar.hpp"

namespace {

// Error values of the capture half-width: no sign change in the bracket (the point lies at
// or upstream of the upstream stagnation point), and no convergence.
constexpr double kNoBracket = -3.0;
constexpr double kNoConvergence = 3.0;
constexpr int kFalsePositionPasses = 100;

// Position of grid point j + 1 of a profile that starts at x0: a product, not a running sum,
// so that every position carries one rounding only.
double grid_position(const CheckedInputs& in, double x0, int j) { return x0 + static_cast<double>(j) * in.Gdx; }

}  // namespace

int intervals_above(const CheckedInputs& in, int n, double x0, const double* v, double* starts, double* ends,
                    double thr, double ref) {
    const double t = ref + thr;
    int k = 0;
    bool inside = false;
    for (int j = 1; j <= n; ++j) {
        if (!inside && v[j] > t) {
            if (k == kMaxIntervals) break;  // the arrays are full: later stretches are ignored
            ++k;
            starts[k] = grid_position(in, x0, j - 1);
            inside = true;
        }
        // A value of 0.0 marks a point beyond the last column, not a cooler one.
        if (inside && v[j] < t && v[j] > varn::kTiny) {
            ends[k] = grid_position(in, x0, j);
            inside = false;
        }
    }
    if (inside) ends[k] = grid_position(in, x0, n);
    return k;
}

int intervals_below(const CheckedInputs& in, int n, double x0, const double* v, double* starts, double* ends,
                    double thr, double ref) {
    const double t = ref - thr;
    int k = 0;
    bool inside = false;
    for (int j = 1; j <= n; ++j) {
        // A value of 0.0 marks a point beyond the last column and never starts a cold stretch.
        if (!inside && v[j] < t && v[j] > varn::kTiny) {
            if (k == kMaxIntervals) break;  // the arrays are full: later stretches are ignored
            ++k;
            starts[k] = grid_position(in, x0, j - 1);
            inside = true;
        }
        if (inside && v[j] > t) {
            ends[k] = grid_position(in, x0, j);
            inside = false;
        }
    }
    if (inside) ends[k] = grid_position(in, x0, n);
    return k;
}

double capture_halfwidth(const CheckedInputs& in, double x, double Q, double y1, double y2, double tol,
                         ModelNotes* notes) {
    // Source: Javandel & Tsang (1986), Ground Water 24(5), 616-625: the dividing streamline of a
    // well in uniform flow, y = ±Q/(2·B·U) - Q/(2·pi·B·U)·atan(y/x), written here as its root.
    // The boundary of the well's water in the regional flow: x = -y·cos(m·y)/sin(m·y). It
    // closes at the upstream stagnation point x = -1/m and tends to pi/m far downstream.
    const double m = varn::kTwoPi * in.H * in.kf * in.j / Q;
    const auto f = [m, x](double y) { return std::cos(m * y) + (x / y) * std::sin(m * y); };

    const double f1 = f(y1);
    const double f2 = f(y2);
    if (f1 * f2 > 0) {
        if (notes != nullptr) notes->add(NoteKind::plan_view_fault);
        return kNoBracket;
    }
    // False position: the low end keeps the negative value, the high end the other one.
    double xl = y2, fl = f2, xh = y1, fh = f1;
    if (f1 < 0) {
        xl = y1;
        fl = f1;
        xh = y2;
        fh = f2;
    }
    double dx = xh - xl;
    for (int pass = 0; pass < kFalsePositionPasses; ++pass) {
        const double r = xl + dx * fl / (fl - fh);
        const double fr = f(r);
        double del = 0.0;
        if (fr < 0) {
            del = xl - r;
            xl = r;
            fl = fr;
        } else {
            del = xh - r;
            xh = r;
            fh = fr;
        }
        dx = xh - xl;
        if (std::fabs(del) < tol) return r;
        if (fr == 0.0) return r;
    }
    if (notes != nullptr) notes->add(NoteKind::plan_view_fault);
    return kNoConvergence;
}

namespace {

// The aquifer's coefficient of the lateral conduction before its division by the spacing in the
// slopes.
double lateral_coefficient(const CheckedInputs& in, const Model& model) {
    return conduction_of(model).lateral_coefficient(model.diff_xz(1, model.nzA + 1), in.Gdx);
}

}  // namespace

void rhs_lateral(const CheckedInputs& in, const Model& model, double t, const double* y, double* dydt) {
    rhs_lateral(in, model, t, y, dydt, model.ny_lat);
}

void rhs_lateral(const CheckedInputs& in, const Model& model, double /*t*/, const double* y, double* dydt, int m) {
    const int n = model.ny_lat;
    if (n < 1 || m < 1) return;
    // The established form divides the coefficient by the spacing once; the consistent form
    // by its square, so that the width does not depend on the output spacing.
    const double D = lateral_coefficient(in, model);
    dydt[1] = 0.0;
    const int last = m < n - 1 ? m : n - 1;
    for (int i = 2; i <= last; ++i) dydt[i] = (D / in.Gdx) * (y[i + 1] + y[i - 1] - 2.0 * y[i]);
    if (m >= n) dydt[n] = 0.0;
}

namespace {

// The lateral conduction as it spreads into the undisturbed aquifer at Tm: only the slots the
// heat has reached are integrated (see SpreadingFront). Valid where a slope of 0 leaves Tm as it
// is: see front_holds.
struct LateralFront {
    const CheckedInputs& in;
    const Model& model;
    SpreadingFront front;

    int live(const double* y) { return front.live(y); }
    void operator()(double t, const double* y, double* dydt, int live_slots) const {
        rhs_lateral(in, model, t, y, dydt, live_slots);
    }
};

// True when slots at rest at Tm give slopes of exactly 0 that leave them at Tm bit for bit in
// every step, so that the spreading front computes what the whole profile would: finite factors
// and steps (a product with an infinite one would turn the zeros into NaN) and an aquifer
// temperature whose doubling is finite and whose sum with a zero of either sign is itself (not
// so for -0).
bool front_holds(const CheckedInputs& in, const Model& model, double Tm, double span, double h_init) {
    const double factor = lateral_coefficient(in, model) / in.Gdx;
    return std::isfinite(factor) && std::isfinite(span) && std::isfinite(h_init) && std::isfinite(Tm + Tm) && Tm != 0.0;
}

}  // namespace

// Source: the model's own discretisation of one-dimensional conduction across the flow
// (Fourier's law) on the lateral grid of spacing Gdx, integrated over the travel time to x_mid.
double lateral_spread(const CheckedInputs& in, Model& model, double W, double x_mid, double Tc, double Tm,
                      bool* budget_spent, ModelNotes* notes) {
    // The anomaly has travelled x_mid at the Darcy flux: that long it conducts sideways (s).
    const double tt = x_mid / (in.kf * in.j);
    model.ny_lat = round_ratio(0.5 * model.Bmax, in.Gdx) + 1;
    const int n = model.ny_lat > 0 ? model.ny_lat : 0;  // no lateral slots for a negative capture width
    const int nW = round_ratio(W, in.Gdx);

    // Lateral profile, slot 0 on the centre line: a straight line from Tc down to Tm + 1 at
    // the half-width, undisturbed aquifer beyond. Without a half-width of at least one slot
    // only the centre line carries Tc; a half-width wider than the profile is cut at its end.
    std::vector<double> y(static_cast<std::size_t>(n) + 2, Tm);
    y[0] = Tc;
    if (nW > 0) {
        const double drop = Tc - Tm - varn::kAnomalyThreshold;
        const int last = nW < n + 1 ? nW : n + 1;
        for (int i = 0; i <= last; ++i) y[static_cast<std::size_t>(i)] = Tc - static_cast<double>(i) * drop / nW;
    }

    if (n >= 1) {
        HeunScratch scratch;
        const double h_init = in.DT_MAX * in.DT_INIT;
        const double h_min = in.DT_MAX * in.DT_MIN;
        // Only the slots the conduction has reached are integrated, where that gives the same
        // bits as the whole profile.
        const HeunOutcome r = front_holds(in, model, Tm, tt, h_init)
                                  ? integrate_adaptive(scratch, n, tt, 0.0, y.data(), in.ACCUR, h_init, h_min,
                                                       LateralFront{in, model, SpreadingFront{Tm, n}})
                                  : integrate_adaptive(scratch, n, tt, 0.0, y.data(), in.ACCUR, h_init, h_min,
                                                       [&](double t, const double* yy, double* dydt) {
                                                           rhs_lateral(in, model, t, yy, dydt);
                                                       });
        if (notes != nullptr) notes->add(NoteKind::solver_warning, r.warnings);
        if (r.budget_spent && budget_spent != nullptr) *budget_spent = true;
    }

    // Half-width: the outermost slot still 1 K off the undisturbed aquifer (0 when none is).
    double r = 0.0;
    if (Tc > Tm) {
        for (int i = n; i >= 0; --i) {
            if (y[static_cast<std::size_t>(i)] >= Tm + varn::kAnomalyThreshold) {
                r = in.Gdx * static_cast<double>(i);
                break;
            }
        }
    } else if (Tc < Tm) {
        for (int i = n; i >= 0; --i) {
            if (y[static_cast<std::size_t>(i)] <= Tm - varn::kAnomalyThreshold) {
                r = in.Gdx * static_cast<double>(i);
                break;
            }
        }
    } else {
        r = W;
    }
    return 2.0 * r;
}
