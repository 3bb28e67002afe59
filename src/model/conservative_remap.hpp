#pragma once
// Carrying the field to a new column layout without making or losing heat (consistent form).
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// Replaces every column's temperatures by the width-weighted mean of the old columns it
// overlaps (each column spans its centre ± half its width); the part of a new column that no
// old column covers takes the undisturbed temperature of step istep. Heat is kept wherever the
// old and the new layout overlap, in every layer: the water of the filter section and the
// ground above and below it alike. Heat of old columns beyond the new layout's ends leaves
// the section (the heat budget books it under the layout change). Does nothing within a month,
// where the layout stays the same.
void remap_columns_conservative(const Model& model, RunState& run, int istep);
