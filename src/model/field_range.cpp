/*
 * Finds the section temperature farthest outside what the inputs and the undisturbed ground span.
 * The span is gathered first and then widened; the scan tests against the widened range, while the
 * result carries the unwidened one.
 */
#include "model/field_range.hpp"

#include <cstddef>

#include "core/constants.hpp"

namespace {

void widen(TemperatureRange& r, double t) {
    if (t < r.low) r.low = t;
    if (t > r.high) r.high = t;
}

}  // namespace

TemperatureRange physical_range(const CheckedInputs& in, const Model& model) {
    // Seeded with a real temperature, because the struct's default zeros would pull 0 °C into the
    // span.
    TemperatureRange r{in.T_BC[1], in.T_BC[1]};
    for (int m = 1; m <= in.mon; ++m) {
        widen(r, in.T_BC[static_cast<std::size_t>(m)]);
        widen(r, in.TEB[static_cast<std::size_t>(m)]);
    }
    for (int k = 0; k <= model.nz + 1; ++k)
        for (int c = 0; c <= model.nstep_year; ++c) widen(r, model.temp_ground(c, k));
    return r;
}

TemperatureRange tolerated_range(const TemperatureRange& physical) {
    const double margin = varn::kFieldMargin + varn::kFieldMarginShare * (physical.high - physical.low);
    return {physical.low - margin, physical.high + margin};
}

FieldExcursion field_excursion(const CheckedInputs& in, const Model& model, const RunState& run) {
    FieldExcursion e;
    e.physical = physical_range(in, model);
    const TemperatureRange tolerated = tolerated_range(e.physical);
    double worst = 0.0;  // kelvin beyond the tolerated range
    for (int k = 0; k <= model.nz + 1; ++k) {
        const double* row = run.temp_xz.row(k);
        for (int c = 1; c <= model.ncol; ++c) {
            const double t = row[c];
            // Negative inside the range, so it cannot exceed worst, which starts at 0: with 5 to
            // 15 tolerated, 10 gives -5, 17 gives 2 and 1 gives 4.
            const double beyond = t < tolerated.low ? tolerated.low - t : t - tolerated.high;
            if (beyond > worst) {
                worst = beyond;
                e.outside = true;
                e.value = t;
            }
        }
    }
    return e;
}
