#include "model/column_geometry.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/constants.hpp"
#include "model/travel_distance.hpp"
#include "model/step_length.hpp"
#include "numerics/scalar.hpp"

namespace {

// Upstream columns are followed only to this fraction of the distance from the well to
// the upstream stagnation point at the peak flow.
constexpr double kUpstreamReach = 0.7;
// Start values of the running extremes of the column centres (m).
constexpr double kNoLow = 1000000.0;
constexpr double kNoHigh = -1000000.0;

// The month's layout row among those before it: months with the same pumping rate share a row,
// and so do all idle months. `first` gets the first month of the row.
std::vector<int> month_rows(const CheckedInputs& in, std::vector<int>* first = nullptr) {
    std::vector<int> row(static_cast<std::size_t>(in.mon) + 1, 0);
    std::vector<int> first_month;
    const auto pumps = [&](int m) { return in.QB[static_cast<std::size_t>(m)] >= varn::kTiny; };
    for (int m = 1; m <= in.mon; ++m) {
        const double rate = in.QB[static_cast<std::size_t>(m)];
        int r = 0;
        for (std::size_t i = 0; i < first_month.size() && r == 0; ++i) {
            const int f = first_month[i];
            const double other = in.QB[static_cast<std::size_t>(f)];
            // Bit for bit the same rate, or both idle.
            if (pumps(m) ? pumps(f) && std::memcmp(&rate, &other, sizeof rate) == 0 : !pumps(f))
                r = static_cast<int>(i) + 1;
        }
        if (r == 0) {
            first_month.push_back(m);
            r = static_cast<int>(first_month.size());
        }
        row[static_cast<std::size_t>(m)] = r;
    }
    if (first != nullptr) *first = first_month;
    return row;
}

// Columns of a pumping month (layout row r): downstream from the well, then upstream from just before it.
void lay_out_pumping(const CheckedInputs& in, Model& model, int r, double rate, double dt_step) {
    double* dx = model.dx_step.row(r);
    double* xs = model.x_step.row(r);
    double x = 0.0;
    for (int c = model.ncol_up + 1; c <= model.ncol; ++c) {
        const double r = travel_distance(in, rate, x, dt_step);
        dx[c] = r;
        xs[c] = x + 0.5 * r;  // a column's centre lies half its travel from its start
        x = x + r;
    }
    x = varn::kUpstreamChainStart;
    for (int c = model.ncol_up; c >= 1; --c) {
        const double r = travel_distance(in, rate, x, dt_step);
        dx[c] = r;
        xs[c] = x + 0.5 * r;
        x = x + r;
    }
}

// Columns of an idle month (layout row r): regional flow only, equal widths, the first downstream column
// centred half a width downstream of the well.
void lay_out_idle(const CheckedInputs& in, Model& model, int r, double dt_step) {
    const double d = in.kf * in.j * dt_step / in.ne;
    double* dx = model.dx_step.row(r);
    double* xs = model.x_step.row(r);
    xs[0] = -model.ncol_up * d - 0.5 * d;
    for (int c = 1; c <= model.ncol; ++c) {
        dx[c] = d;
        xs[c] = xs[c - 1] + d;
    }
}

}  // namespace

int upstream_columns(const CheckedInputs& in, const Model& model, double dt_step) {
    const double x_up_limit = ((-0.5 * model.Bmax) / varn::kPi) * kUpstreamReach;
    const double peak_rate = model.Bmax * in.H * in.kf * in.j;
    double x = varn::kUpstreamChainStart;
    int count = 0;
    if (x >= x_up_limit) {
        for (;;) {
            const double r = travel_distance(in, peak_rate, x, dt_step);
            ++count;
            if (count == varn::kMaxUpstreamColumns || r >= 0) break;  // capped, or no longer moving upstream
            x = x + r;
            if (x < x_up_limit) break;
        }
    }
    return count;
}

int column_layouts(const CheckedInputs& in) {
    std::vector<int> first;
    month_rows(in, &first);
    return static_cast<int>(first.size());
}

void assign_layouts(const CheckedInputs& in, Model& model) {
    const std::vector<int> row = month_rows(in);
    model.layout_of_step.assign(static_cast<std::size_t>(model.nstep_year) + 1, 0);
    int s = 0;
    for (int m = 1; m <= in.mon; ++m)
        for (int is = 1; is <= in.step; ++is)
            model.layout_of_step[static_cast<std::size_t>(++s)] = row[static_cast<std::size_t>(m)];
    model.layout_of_step[0] = model.layout_of_step[static_cast<std::size_t>(model.nstep_year)];
}

SetupCheck column_geometry(CheckedInputs& in, Model& model) {
    const double dt_step = step_length(in);
    const int ncol = model.ncol;
    std::vector<int> first;
    month_rows(in, &first);
    const int layouts = static_cast<int>(first.size());

    for (int r = 1; r <= layouts; ++r) {
        double* dx = model.dx_step.row(r);
        for (int c = 0; c <= ncol + 1; ++c) dx[c] = 0.0;
    }

    model.ncol_up = upstream_columns(in, model, dt_step);
    // A short calendar with a strong well: the upstream chain would not fit into the columns.
    if (model.ncol_up > ncol) return {SetupFault::upstream_columns};

    for (int r = 1; r <= layouts; ++r) {
        const double rate = in.QB[static_cast<std::size_t>(first[static_cast<std::size_t>(r - 1)])];
        if (rate >= varn::kTiny)
            lay_out_pumping(in, model, r, rate, dt_step);
        else
            lay_out_idle(in, model, r, dt_step);
    }

    // Unset window limits span every column centre of the year, visited step by step.
    double x_lo = kNoLow;
    double x_hi = kNoHigh;
    for (int s = 1; s <= model.nstep_year; ++s) {
        const double* xs = step_centres(model, s);
        x_lo = min2(x_lo, xs[1]);
        x_hi = max2(x_hi, xs[ncol]);
    }
    if (std::fabs(in.minx_out) < varn::kTiny) in.minx_out = x_lo;
    if (std::fabs(in.maxx_out) < varn::kTiny) in.maxx_out = x_hi;
    return {};
}
