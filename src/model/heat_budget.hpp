#pragma once
// The heat budget of the vertical section, per month, in J per metre of section width: heat
// brought by the well, change of stored heat, heat through the surface and the bottom,
// carried out of (or into) the section's ends, lost sideways, and removed or created where the
// column layout changes. Each term is formed from its own flux; the stored heat is summed
// separately, so that the discrepancy shows what the numerics lose or make.
//
// The section is the strip of unit width along the plume's centre line. The well term is the
// heat the well returns per metre of the band its mean flow fills, Cw·Q·ΔT·dt / Bmean, so that
// it compares by hand with Cw·Q·ΔT·t; the water that the well's radial flow drives through the
// strip beyond that share, and leaves it sideways as it fans out into its band (or turns back
// past the well at the upstream chain's end), counts in the sideways term. The ends term is the
// heat the regional flow carries through the section's far ends.
//
// Heat is counted against the undisturbed ground temperature of the step: the stored heat is
// Σ C(k)·|dx(c)|·dz(k)·(T(c,k) − Tg(k)), the heat of the anomaly. The surface and bottom
// terms are the fluxes the integrator applied (trapezoidal over each accepted step, as the
// Heun corrector forms its state), less the heat the undisturbed ground takes up in the step.
#include <vector>

#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// One month's terms (J/m); heat into the section counts positive.
struct BudgetTerms {
    double well = 0, storage = 0, surface = 0, bottom = 0, ends = 0, lateral = 0, layout = 0;

    // Heat in (sum of the positive flux terms) and out (magnitude of the negative ones).
    double in() const;
    double out() const;
    // 100·(in − out − Δstored) / ((in + out) / 2); 0 when nothing flowed.
    double discrepancy_percent() const;
    void add(const BudgetTerms& o);
};

// The discrepancy of terms summed over several months, against their summed in and out.
double discrepancy_percent(const std::vector<BudgetTerms>& months);

// Integrates the conduction's fluxes through the surface and the bottom of the section over
// the steps the integrator accepts. A right-hand side wrapped in WatchedRhs reports every state
// it evaluates; the first evaluation of a step is its start state, the last one before the step
// is accepted its predicted state.
struct BoundaryWatch {
    // Per column c = 1..ncol: heat flow per kelvin (W/(m·K) per metre of section width) through
    // the top face of the top cell and the bottom face of the lowest cell, and the state
    // indices of those cells.
    std::vector<double> a_top, a_bottom;
    std::vector<long long> i_top, i_bottom;
    double t_top = 0.0;                  // surface temperature in force (°C)
    const double* below = nullptr;       // row nz+1 of the field: the temperatures below the section
    double surface = 0.0, bottom = 0.0;  // integrated heat (J/m) since the last reset

    void evaluate(const double* y);
    void accepted(double h);

private:
    double top_start_ = 0, top_trial_ = 0, bottom_start_ = 0, bottom_trial_ = 0;
    bool expect_start_ = true;
};

// A right-hand side that reports the states it evaluates to a BoundaryWatch and passes every
// form of call (the fused predictor and corrector included) on unchanged, so the integration
// is bit for bit the one without it.
template <class Inner>
struct WatchedRhs {
    const Inner& inner;
    BoundaryWatch& watch;
    void operator()(double t, const double* y, double* dydt) const {
        watch.evaluate(y);
        inner(t, y, dydt);
    }
    void operator()(double t, const double* y, double* dydt, double h, double* pred) const requires requires {
        inner(t, y, dydt, h, pred);
    }
    {
        watch.evaluate(y);
        inner(t, y, dydt, h, pred);
    }
    template <class Corr>
    double correct(double t, const double* y_trial, const double* k1, const double* start, const Corr& corr,
                   double* y_new) const requires requires {
        inner.correct(t, y_trial, k1, start, corr, y_new);
    }
    {
        watch.evaluate(y_trial);
        return inner.correct(t, y_trial, k1, start, corr, y_new);
    }
    void accepted(double h) const { watch.accepted(h); }
};

// The running budget of a transport. Off unless asked for (the fields file or the consistent
// form): then the transport step calls the hooks below around its parts.
struct HeatBudget {
    bool on = false;
    BoundaryWatch watch;
    BudgetTerms running;             // the month so far
    std::vector<BudgetTerms> month;  // entries 1..mon: the latest year's months
    double stored = 0.0;             // stored heat at the end of the last month (J/m)
    bool started = false;
    double before_layout = 0.0;  // stored heat before the step's remap (J/m)
    std::vector<double> cap;     // C(k), k = 0..nz+1
};

// The heat that the established form's well columns make: held whole at the return
// temperature, they take more than the well's water brings (the solid's share, and upstream a
// column the water does not reach). Kept in every run, per month of the latest year, with the
// heat the well returned (J per metre of section width; the latter per metre of the mean band
// the well's water fills, as the budget's well term).
struct WellColumnTally {
    std::vector<double> made, returned;  // entries 1..mon
    double running_made = 0.0, running_returned = 0.0;
    double widest = 0.0;  // widest well column in a pumping step (m)
};
void well_columns_start(const CheckedInputs& in, WellColumnTally& t);
// Before the well columns are set in a pumping step of month im (run.istep already counted up).
void tally_well_columns(const CheckedInputs& in, const Model& model, const RunState& run, WellColumnTally& t, int im);
void well_columns_month_end(WellColumnTally& t, int im);

// First column of the upstream chain of step s from which on (up to ncol_up) every column's
// water moves upstream; ncol_up + 1 when the column next to the well does not. In the
// consistent form only these columns take the well's water upstream.
int upstream_reach(const Model& model, int s);

// Stored heat of the field: the columns with the widths of layout step s_layout, against the
// undisturbed temperature of step s_ref (J/m).
double stored_heat(const Model& model, const RunState& run, const HeatBudget& b, int s_layout, int s_ref);

// Hooks of one calculation step, in the order the step runs its parts (run.istep already counted
// up). consistent: the well's water enters the columns next to it by the shift instead of
// holding them at its temperature.
void budget_start(const CheckedInputs& in, const Model& model, HeatBudget& b);  // sizes it for the grid
void budget_before_remap(const Model& model, const RunState& run, HeatBudget& b);
void budget_after_remap(const Model& model, const RunState& run, HeatBudget& b);
void budget_well_and_shift(const CheckedInputs& in, const Model& model, const RunState& run, HeatBudget& b, int im,
                           bool pumping, bool consistent);
// Readies the watch for the step run.istep: top_flow and bottom_flow are the heat flows per
// kelvin and per metre of column width (W/(m²·K)) through the top face of column c's top cell
// and the bottom face of its lowest cell (entries 1..ncol); index_of(c, k) gives the state
// index of cell (c, k).
template <class Index>
void watch_step(const Model& model, const RunState& run, BoundaryWatch& w, const std::vector<double>& top_flow,
                const std::vector<double>& bottom_flow, Index index_of) {
    const int ncol = model.ncol;
    const double* dx = step_widths(model, run.istep);
    const std::size_t n = static_cast<std::size_t>(ncol) + 1;
    w.a_top.assign(n, 0.0);
    w.a_bottom.assign(n, 0.0);
    w.i_top.assign(n, 0);
    w.i_bottom.assign(n, 0);
    for (int c = 1; c <= ncol; ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        const double width = dx[c] < 0 ? -dx[c] : dx[c];
        w.a_top[i] = top_flow[i] * width;
        w.a_bottom[i] = bottom_flow[i] * width;
        w.i_top[i] = index_of(c, 1);
        w.i_bottom[i] = index_of(c, model.nz);
    }
    w.t_top = run.T_BC_now;
    w.below = run.temp_xz.row(model.nz + 1);
    w.surface = 0.0;
    w.bottom = 0.0;
}
void budget_after_conduction(const Model& model, const RunState& run, HeatBudget& b);
void budget_before_lateral(const CheckedInputs& in, const Model& model, const RunState& run, HeatBudget& b);
void budget_month_end(const Model& model, const RunState& run, HeatBudget& b, int im);
