#include "model/heat_budget.hpp"

#include <cmath>
#include <cstddef>

#include "model/layers.hpp"
#include "model/step_length.hpp"

namespace {

std::size_t sz(int n) { return static_cast<std::size_t>(n); }

// Splits a sum of terms into heat in and heat out.
void tally(double term, double& in, double& out) {
    if (term > 0)
        in += term;
    else
        out -= term;
}

// One sweep of the water's shift in layer k: each receiver takes the water of the cell before
// it (the first one that of the source, at temperature change theta_source), and the sum of the
// cells' changes V·Cw·ne·(θ_before − θ) splits into what enters at the source, what leaves at the
// last receiver, and what the widening or narrowing of the columns adds in between.
struct SweepTerms {
    double entering = 0, leaving = 0, widening = 0;
};
template <class Receiver>
SweepTerms sweep(int n, Receiver receiver, double theta_source, double water_dz) {
    SweepTerms t;
    if (n <= 0) return t;
    double v_prev = 0, theta_prev = 0;
    for (int i = 1; i <= n; ++i) {
        double v, theta;
        receiver(i, v, theta);
        if (i == 1)
            t.entering = v * water_dz * theta_source;
        else
            t.widening += (v - v_prev) * water_dz * theta_prev;
        v_prev = v;
        theta_prev = theta;
    }
    t.leaving = -v_prev * water_dz * theta_prev;
    return t;
}

}  // namespace

double BudgetTerms::in() const {
    double in = 0, out = 0;
    for (const double t : {well, surface, bottom, ends, lateral, layout}) tally(t, in, out);
    return in;
}

double BudgetTerms::out() const {
    double in = 0, out = 0;
    for (const double t : {well, surface, bottom, ends, lateral, layout}) tally(t, in, out);
    return out;
}

double BudgetTerms::discrepancy_percent() const {
    const double scale = 0.5 * (in() + out());
    if (!(scale > 0.0)) return 0.0;
    return 100.0 * (in() - out() - storage) / scale;
}

void BudgetTerms::add(const BudgetTerms& o) {
    well += o.well;
    storage += o.storage;
    surface += o.surface;
    bottom += o.bottom;
    ends += o.ends;
    lateral += o.lateral;
    layout += o.layout;
}

double discrepancy_percent(const std::vector<BudgetTerms>& months) {
    double in = 0, out = 0, stored = 0;
    for (const BudgetTerms& m : months) {
        in += m.in();
        out += m.out();
        stored += m.storage;
    }
    const double scale = 0.5 * (in + out);
    if (!(scale > 0.0)) return 0.0;
    return 100.0 * (in - out - stored) / scale;
}

void BoundaryWatch::evaluate(const double* y) {
    double top = 0.0, bottom_flow = 0.0;
    for (std::size_t c = 1; c < a_top.size(); ++c) {
        top += a_top[c] * (t_top - y[i_top[c]]);
        bottom_flow += a_bottom[c] * (below[c] - y[i_bottom[c]]);
    }
    if (expect_start_) {
        top_start_ = top;
        bottom_start_ = bottom_flow;
        expect_start_ = false;
    } else {
        top_trial_ = top;
        bottom_trial_ = bottom_flow;
    }
}

void BoundaryWatch::accepted(double h) {
    // The Heun corrector's state is the start plus h/2 times the start and predicted slopes:
    // the same weights integrate the fluxes.
    surface += 0.5 * h * (top_start_ + top_trial_);
    bottom += 0.5 * h * (bottom_start_ + bottom_trial_);
    expect_start_ = true;
}

int upstream_reach(const Model& model, int s) {
    const double* dx = step_widths(model, s);
    int c = model.ncol_up;
    while (c >= 1 && dx[c] < 0.0) --c;
    return c + 1;
}

double stored_heat(const Model& model, const RunState& run, const HeatBudget& b, int s_layout, int s_ref) {
    const double* dx = step_widths(model, s_layout);
    double total = 0.0;
    for (int k = 1; k <= model.nz; ++k) {
        const double* row = run.temp_xz.row(k);
        const double tg = model.temp_ground(s_ref, k);
        double layer = 0.0;
        for (int c = 1; c <= model.ncol; ++c) layer += std::fabs(dx[c]) * (row[c] - tg);
        total += layer * b.cap[sz(k)] * model.dz[sz(k)];
    }
    return total;
}

void budget_start(const CheckedInputs& in, const Model& model, HeatBudget& b) {
    b.cap.assign(sz(model.nz) + 2, 0.0);
    for (int k = 0; k <= model.nz + 1; ++k) b.cap[sz(k)] = layer_capacity(in, model, k);
    b.month.assign(sz(in.mon) + 1, BudgetTerms{});
    b.running = BudgetTerms{};
    b.started = false;
}

void budget_before_remap(const Model& model, const RunState& run, HeatBudget& b) {
    const int s = run.istep;
    if (!b.started) {
        b.stored = stored_heat(model, run, b, s - 1, s - 1);
        b.started = true;
    }
    if (layout_row(model, s) != layout_row(model, s - 1)) b.before_layout = stored_heat(model, run, b, s - 1, s - 1);
}

void budget_after_remap(const Model& model, const RunState& run, HeatBudget& b) {
    const int s = run.istep;
    if (layout_row(model, s) != layout_row(model, s - 1))
        b.running.layout += stored_heat(model, run, b, s, s - 1) - b.before_layout;
}

namespace {

double returned_heat(const CheckedInputs& in, const Model& model, int im, double theta_mean) {
    // The heat the well's water carries in one step, Cw·Q·ΔT·dt, per metre of the band its mean
    // flow fills far downstream, Bmean = Qmean/(kf·j·H) (balance of the well's water against the
    // regional Darcy flux through that band).
    if (!(model.Bmean > 0.0)) return 0.0;
    return in.cvw * in.QB[sz(im)] * step_length(in) * theta_mean / model.Bmean;
}

}  // namespace

void well_columns_start(const CheckedInputs& in, WellColumnTally& t) {
    t.made.assign(sz(in.mon) + 1, 0.0);
    t.returned.assign(sz(in.mon) + 1, 0.0);
    t.running_made = t.running_returned = 0.0;
}

void tally_well_columns(const CheckedInputs& in, const Model& model, const RunState& run, WellColumnTally& t, int im) {
    // In the established form the two columns next to the well are held whole at the return
    // temperature. The well's water replaces only the water's share of a column, and only of a
    // column whose water it reaches (upstream, one whose water moves upstream); the rest of
    // what holding them adds is heat the well columns make.
    const int s = run.istep;
    const int up = model.ncol_up;
    const double* dx = step_widths(model, s);
    const double water = in.ne * in.cvw;
    const double teb = in.TEB[sz(im)];
    const bool up_takes_water = up >= 1 && dx[up] < 0.0;
    double theta_sum = 0.0, filter = 0.0;
    for (int k = model.nzA + 1; k <= model.nzA + model.nzH; ++k) {
        const double* row = run.temp_xz.row(k);
        const double dz = model.dz[sz(k)];
        const double cap = layer_capacity(in, model, k);
        for (const int c : {up, up + 1}) {
            if (c < 1 || c > model.ncol) continue;
            const double share = c == up + 1 || up_takes_water ? cap - water : cap;
            t.running_made += share * std::fabs(dx[c]) * dz * (teb - row[c]);
            t.widest = std::fmax(t.widest, std::fabs(dx[c]));
        }
        theta_sum += (teb - model.temp_ground(s - 1, k)) * dz;
        filter += dz;
    }
    if (filter > 0.0) t.running_returned += returned_heat(in, model, im, theta_sum / filter);
}

void well_columns_month_end(WellColumnTally& t, int im) {
    if (sz(im) >= t.made.size()) return;
    t.made[sz(im)] = t.running_made;
    t.returned[sz(im)] = t.running_returned;
    t.running_made = t.running_returned = 0.0;
}

void budget_well_and_shift(const CheckedInputs& in, const Model& model, const RunState& run, HeatBudget& b, int im,
                           bool pumping, bool consistent) {
    const int s = run.istep;
    const int ncol = model.ncol;
    const int up = model.ncol_up;
    const double* dx = step_widths(model, s);
    const double water = in.ne * in.cvw;
    const double teb = in.TEB[sz(im)];
    // The section is the strip of unit width along the plume's centre line. Near the well the
    // well's radial flow crosses that strip at a rate that grows without bound toward the well:
    // the water entering the column next to the well in one step, per metre of strip, grows as
    // the square root of the step's length, and the same water leaves the strip sideways where
    // the columns narrow as it fans out into its band. Both are grid quantities; their sum is
    // not. The well term is therefore the heat the well returns per metre of its mean band, and
    // what the strip's water takes in or gives off beyond that share counts as sideways.
    double entering = 0.0;  // heat the shift puts into the columns next to the well (J/m)
    double theta_sum = 0.0, filter = 0.0;
    for (int k = model.nzA + 1; k <= model.nzA + model.nzH; ++k) {
        const double* row = run.temp_xz.row(k);
        const double tg = model.temp_ground(s - 1, k);
        const double dz = model.dz[sz(k)];
        const auto cell = [&](int c, double& v, double& theta) {
            v = std::fabs(dx[c]);
            theta = row[c] - tg;
        };
        const double water_dz = water * dz;
        if (!pumping && consistent) {
            // Regional flow: undisturbed water enters column 1, and every column takes the
            // water of the column before it.
            const SweepTerms t = sweep(ncol, cell, 0.0, water_dz);
            b.running.ends += t.entering + t.leaving;
            b.running.lateral += t.widening;
            continue;
        }
        if (!pumping) {
            // Regional flow: columns 2..ncol take the water of the column before them; column 1
            // keeps its own, as if the same water flowed in at the upstream end.
            const SweepTerms t = sweep(
                ncol - 1, [&](int i, double& v, double& th) { cell(i + 1, v, th); }, row[1] - tg, water_dz);
            b.running.ends += t.entering + t.leaving;
            b.running.lateral += t.widening;
            continue;
        }
        theta_sum += (teb - tg) * dz;
        filter += dz;
        if (consistent) {
            // The well's water enters the columns next to it on both sides. The upstream chain's
            // water turns back past the well at the chain's end: it leaves the strip sideways.
            const SweepTerms down = sweep(
                ncol - up, [&](int i, double& v, double& th) { cell(up + i, v, th); }, teb - tg, water_dz);
            const SweepTerms upst = sweep(
                up + 1 - upstream_reach(model, s), [&](int i, double& v, double& th) { cell(up + 1 - i, v, th); },
                teb - tg, water_dz);
            entering += down.entering + upst.entering;
            b.running.ends += down.leaving;
            b.running.lateral += down.widening + upst.widening + upst.leaving;
            continue;
        }
        // The two columns next to the well are set to the water's temperature, whole, and the
        // water moves on from them.
        for (const int c : {up, up + 1})
            if (c >= 1 && c <= ncol) entering += b.cap[sz(k)] * std::fabs(dx[c]) * dz * (teb - row[c]);
        const double theta_well = teb - tg;
        const SweepTerms down = sweep(
            ncol - up - 1, [&](int i, double& v, double& th) { cell(up + 1 + i, v, th); }, theta_well, water_dz);
        const SweepTerms upst = sweep(
            up - 1, [&](int i, double& v, double& th) { cell(up - i, v, th); }, theta_well, water_dz);
        entering += down.entering + upst.entering;
        b.running.ends += down.leaving;
        b.running.lateral += down.widening + upst.widening + upst.leaving;
    }
    if (!pumping || !(filter > 0.0)) return;
    const double returned = returned_heat(in, model, im, theta_sum / filter);
    b.running.well += returned;
    b.running.lateral += entering - returned;
}

void budget_after_conduction(const Model& model, const RunState& run, HeatBudget& b) {
    // The undisturbed ground takes up its own heat in the step: counted against the surface,
    // through which it came (and against the bottom only where heat passes it).
    const int s = run.istep;
    const double* dx = step_widths(model, s);
    double width = 0.0;
    for (int c = 1; c <= model.ncol; ++c) width += std::fabs(dx[c]);
    double taken = 0.0;
    for (int k = 1; k <= model.nz; ++k)
        taken += b.cap[sz(k)] * model.dz[sz(k)] * (model.temp_ground(s, k) - model.temp_ground(s - 1, k));
    b.running.surface += b.watch.surface - width * taken;
    b.running.bottom += b.watch.bottom;
}

void budget_before_lateral(const CheckedInputs& in, const Model& model, const RunState& run, HeatBudget& b) {
    // The change lateral_loss makes, from the field before it (each cell's change reads its own
    // and its downstream neighbour's value before either is changed).
    const int s = run.istep;
    const double* xs = step_centres(model, s);
    const double* dx = step_widths(model, s);
    const double spread = 2 * std::tan(in.alfa);
    for (int k = model.nzA + 1; k <= model.nzA + model.nzH; ++k) {
        const double* row = run.temp_xz.row(k);
        const double tg = model.temp_ground(s, k);
        double sum = 0.0;
        for (int c = model.ncol_up + 2; c <= model.ncol; ++c) {
            const double w = spread * (xs[c] - xs[c - 1]);
            const double S = row[c] + row[c + 1];
            const double change = (model.Bmean * S / 2 + w * tg) / (model.Bmean + w) - S / 2;
            sum += std::fabs(dx[c]) * change;
        }
        b.running.lateral += sum * b.cap[sz(k)] * model.dz[sz(k)];
    }
}

void budget_month_end(const Model& model, const RunState& run, HeatBudget& b, int im) {
    const double now = stored_heat(model, run, b, run.istep, run.istep);
    b.running.storage = now - b.stored;
    b.stored = now;
    b.month[sz(im)] = b.running;
    b.running = BudgetTerms{};
}
