#include "model/plan_view.hpp"

#include <array>
#include <cmath>

#include "core/constants.hpp"
#include "model/plan_view_tools.hpp"
#include "numerics/scalar.hpp"

namespace {

using varn::kAnomalyThreshold;  // the plan view looks for stretches that differ this much (K)
// Bracket and accuracy (m) of the capture half-width: the lower end of the bracket and the
// accuracy in y; the upper end is a fraction of the capture width of the rate in question.
constexpr double kCaptureLow = 0.01;
constexpr double kCaptureTol = 0.001;
constexpr double kMonthBracket = 0.75;  // of the month's capture width
constexpr double kPeakBracket = 0.5;    // of the capture width at the peak flow

using IntervalSlots = std::array<double, kMaxIntervals + 1>;

// The month's filter-layer mean temperatures at the grid points, slots 1..x_count (slot 0 and
// x_count + 1 stay 0). The grid points are a running sum from x_first.
void month_profile(const CheckedInputs& in, const Model& model, const RunState& run, const OutputGrid& grid, int m,
                   std::vector<double>& profile) {
    profile.assign(static_cast<std::size_t>(grid.x_count) + 2, 0.0);
    double x = grid.x_first;
    for (int i = 1; i <= grid.x_count; ++i) {
        profile[static_cast<std::size_t>(i)] = monthly_mean_value(in, model, run, x, m);
        x = x + in.Gdx;
    }
}

// Undisturbed filter-layer mean at the end of month m.
double month_ground_mean(const CheckedInputs& in, const Model& model, int m) {
    return ground_aquifer_mean(model, m * in.step);
}

}  // namespace

EllipseAxes ellipse_axes(const CheckedInputs& in, Model& model, const RunState& run, const OutputGrid& grid) {
    EllipseAxes axes;
    IntervalSlots warm_start{}, warm_end{}, cold_start{}, cold_end{};
    std::vector<double> profile;
    for (int m = 1; m <= in.mon; ++m) {
        month_profile(in, model, run, grid, m, profile);
        const double Tm = month_ground_mean(in, model, m);
        const double teb = in.TEB[static_cast<std::size_t>(m)];
        const double q = in.QB[static_cast<std::size_t>(m)];
        const bool warm = teb > Tm + kAnomalyThreshold;
        const bool cold = !warm && teb < Tm - kAnomalyThreshold;

        // Only the first stretch of the month counts as its anomaly.
        int k = 0;
        double length = 0.0;
        if (warm) {
            k = intervals_above(in, grid.x_count, grid.x_first, profile.data(), warm_start.data(), warm_end.data(),
                                kAnomalyThreshold, Tm);
            if (k > 0) length = warm_end[1] - warm_start[1];
        } else if (cold) {
            k = intervals_below(in, grid.x_count, grid.x_first, profile.data(), cold_start.data(), cold_end.data(),
                                kAnomalyThreshold, Tm);
            if (k > 0) length = cold_end[1] - cold_start[1];
        }
        // A month without a stretch has no centre: it leaves the axes as they are.
        if (k == 0) continue;
        // A later pumping month with an equally long anomaly replaces an earlier one.
        if (!(std::fabs(q) > varn::kTiny && length >= axes.LX)) continue;

        axes.LX = length;
        const double bracket = kMonthBracket * q / in.kf / in.j / in.H;
        if (warm) {
            const double x_mid = warm_start[1] + 0.5 * (warm_end[1] - warm_start[1]);
            const double W = capture_halfwidth(in, x_mid, q, bracket, kCaptureLow, kCaptureTol, &axes.notes);
            // Centre temperature: the grid point nearest the anomaly's centre.
            int slot = round_ratio(x_mid - grid.x_first, in.Gdx) + 1;
            if (slot < 1) slot = 1;
            if (slot > grid.x_count) slot = grid.x_count;
            const double Tc = profile[static_cast<std::size_t>(slot)];
            axes.LY = lateral_spread(in, model, W, x_mid, Tc, Tm, &axes.integrator_budget_spent, &axes.notes);
            if (axes.integrator_budget_spent) return axes;
        } else {
            const double x_mid = cold_start[1] + 0.5 * (cold_end[1] - cold_start[1]);
            const double W = capture_halfwidth(in, x_mid, q, bracket, kCaptureLow, kCaptureTol, &axes.notes);
            axes.LY = 2.0 * W;
        }
        // Across the flow the anomaly cannot outgrow the capture width at the peak flow.
        if (axes.LY > model.Bmax) axes.LY = model.Bmax;
    }
    return axes;
}

std::vector<double> hydraulic_halfwidths(const CheckedInputs& in, const Model& model, const OutputGrid& grid,
                                         ModelNotes* notes) {
    std::vector<double> row(static_cast<std::size_t>(grid.x_count), 0.0);
    const double q_peak = model.Bmax * in.H * in.kf * in.j;
    double x = grid.x_first;
    for (int i = 1; i <= grid.x_count; ++i) {
        row[static_cast<std::size_t>(i) - 1] =
            capture_halfwidth(in, x, q_peak, kPeakBracket * model.Bmax, kCaptureLow, kCaptureTol, notes);
        x = x + in.Gdx;
    }
    return row;
}

void draw_half_ellipses(const CheckedInputs& in, const OutputGrid& grid, double ratio, int k, const double* starts,
                        const double* ends, std::vector<double>& half_width) {
    int top = grid.x_count + 1;
    const int last_slot = static_cast<int>(half_width.size()) - 1;
    if (top > last_slot) top = last_slot;
    for (int i = 1; i <= k; ++i) {
        const double s = starts[i];
        const double e = ends[i];
        const double L = e - s;
        const double Bi = ratio * L;
        const double half = L / 2.0;
        int j0 = round_ratio(s - grid.x_first, in.Gdx);
        int j1 = round_ratio(e - grid.x_first, in.Gdx);
        if (j0 < 0) j0 = 0;
        if (j1 > top) j1 = top;
        for (int j = j0; j <= j1; ++j) {
            const double u = grid.x_first + static_cast<double>(j) * in.Gdx - s;
            const double d = u - half;
            const double q = d * d / (half * half);
            // Just outside the ellipse's ends rounding can push q above 1: no width there. On an
            // end itself (1 - q exactly 0) the width is 0.5·Bi·sqrt(0), a zero with the sign of Bi.
            const double inside = 1.0 - q;
            const double w = inside >= 0.0 ? 0.5 * Bi * std::sqrt(inside) : 0.0;
            double& slot = half_width[static_cast<std::size_t>(j)];
            slot = max2(slot, w);
        }
    }
}

void monthly_halfwidths(const CheckedInputs& in, const Model& model, const RunState& run, const OutputGrid& grid,
                        const EllipseAxes& axes, int m, std::vector<double>& warm, std::vector<double>& cold) {
    std::vector<double> profile;
    month_profile(in, model, run, grid, m, profile);
    const double Tm = month_ground_mean(in, model, m);
    // Without an axis along the flow there is no ellipse to draw: the rows stay at zero.
    const double ratio = std::fabs(axes.LX) < varn::kTiny ? 0.0 : axes.LY / axes.LX;

    IntervalSlots starts{}, ends{};
    std::vector<double> half_width;
    const auto draw = [&](bool above, std::vector<double>& out) {
        half_width.assign(static_cast<std::size_t>(grid.x_count) + 2, 0.0);
        const int k = above ? intervals_above(in, grid.x_count, grid.x_first, profile.data(), starts.data(),
                                              ends.data(), kAnomalyThreshold, Tm)
                            : intervals_below(in, grid.x_count, grid.x_first, profile.data(), starts.data(),
                                              ends.data(), kAnomalyThreshold, Tm);
        draw_half_ellipses(in, grid, ratio, k, starts.data(), ends.data(), half_width);
        out.assign(half_width.begin() + 1, half_width.begin() + 1 + grid.x_count);
    };
    // Both rows for every month, whatever the well returned that month.
    draw(true, warm);
    draw(false, cold);
}
