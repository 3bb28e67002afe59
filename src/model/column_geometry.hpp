#pragma once
// The moving columns of the section: how many lie upstream of the well, and the width and
// centre of every column at every calculation step of the year.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/setup_check.hpp"

// Number of upstream columns: water pushed upstream by the well at its peak flow, followed
// from the well towards the upstream stagnation point, at most 50 columns.
int upstream_columns(const CheckedInputs& in, const Model& model, double dt_step);

// Number of distinct column layouts of the year: one for all idle months and one for every
// distinct pumping rate (a layout depends on nothing but its month's rate).
int column_layouts(const CheckedInputs& in);

// Fills layout_of_step: the layout row (1..column_layouts) of every step of the year, step 0
// sharing the year's last step's layout, rows numbered in the order the months first use them.
void assign_layouts(const CheckedInputs& in, Model& model);

// Sets ncol_up and lays out the widths dx_step and centres x_step of every layout (needs
// assign_layouts and storage for its rows); fills minx_out / maxx_out when they are unset.
// An upstream_columns fault when there are more upstream columns than columns.
SetupCheck column_geometry(CheckedInputs& in, Model& model);
