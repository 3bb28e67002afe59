#pragma once
// The moving columns of the section: how many lie upstream of the well, and the width and
// centre of every column at every calculation step of the year.
#include "core/gw.hpp"

// Number of upstream columns: water pushed upstream by the well at its peak flow, followed
// from the well towards the upstream stagnation point, at most 50 columns.
int upstream_columns(const Gw& gw, double dt_step);

// Sets ncol_up, dx_step and x_step for every step of the year (row 0 a copy of the last
// step) and fills minx_out / maxx_out when they are unset. Returns 0, or 1 after its code-0 entry
// when there are more upstream columns than columns.
int column_geometry(Gw& gw);
