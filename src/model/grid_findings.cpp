#include "model/grid_findings.hpp"

#include <cmath>
#include <cstddef>

#include "core/constants.hpp"
#include "model/conduction_form.hpp"
#include "model/model_grid.hpp"
#include "model/step_length.hpp"
#include "model/travel_distance.hpp"

namespace {

// Widest column a calendar of steps_a_year steps makes near the well or in the regional
// flow: the first downstream column of the strongest month and the regional column.
double widest_column(const CheckedInputs& in, double steps_a_year) {
    const double dt = varn::kSecondsPerYear / steps_a_year;
    double widest = in.kf * in.j * dt / in.ne;
    for (int m = 1; m <= in.mon; ++m) {
        const double q = in.QB[static_cast<std::size_t>(m)];
        if (q >= varn::kTiny) widest = std::fmax(widest, std::fabs(travel_distance(in, q, 0.0, dt)));
    }
    return widest;
}

}  // namespace

GridFindings grid_findings(const CheckedInputs& in, const Model& model, double extent) {
    GridFindings f;
    const ModelZones z = model_zones(model);
    f.model_water_table = conduction_of(model).water_table_depth(in, model);
    f.input_water_table = in.A;
    f.model_filter = z.filter;
    f.input_filter = fully_penetrating(in) ? in.H : in.LFB;
    f.water_table_moved = std::fabs(f.model_water_table - f.input_water_table) > kDepthTolerance;
    f.filter_changed = std::fabs(f.model_filter - f.input_filter) > kDepthTolerance;
    f.step_at_cap = in.step >= varn::kMaxStep;

    if (!(extent > 0.0)) return f;
    // Columns downstream of the well within the extent, in every layout of the year.
    for (int s = 1; s <= model.nstep_year; ++s) {
        const double* xs = step_centres(model, s);
        const double* dx = step_widths(model, s);
        for (int c = model.ncol_up + 1; c <= model.ncol && xs[c] <= extent; ++c)
            f.longest_column = std::fmax(f.longest_column, std::fabs(dx[c]));
    }
    const double allowed = kColumnShareOfExtent * extent;
    f.column_too_long = f.longest_column > allowed;
    if (f.column_too_long) {
        for (int step = in.step + 1; step <= varn::kMaxStep && f.step_needed == 0; ++step)
            if (widest_column(in, static_cast<double>(in.mon) * step) <= allowed) f.step_needed = step;
        if (f.step_needed == 0)
            for (long n = static_cast<long>(in.mon) * varn::kMaxStep;
                 n <= kMostStepsSearched && f.steps_a_year_needed == 0; n += in.mon)
                if (widest_column(in, static_cast<double>(n)) <= allowed) f.steps_a_year_needed = n;
    }
    // An idle month lays the columns out over nc_y years of regional travel from the well.
    for (int m = 1; m <= in.mon; ++m) {
        if (in.QB[static_cast<std::size_t>(m)] >= varn::kTiny) continue;
        const double* xs = step_centres(model, m * in.step);
        const double* dx = step_widths(model, m * in.step);
        f.idle_end = xs[model.ncol] + 0.5 * std::fabs(dx[model.ncol]);
        f.idle_ends_inside = f.idle_end < extent;
        break;
    }
    return f;
}
