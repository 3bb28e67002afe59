#pragma once
// The result file varn_output.txt: every block that runs along the output grid. Each line
// begins with its own line break; each value of a data row is followed by one blank.
#include "core/gw.hpp"
#include "numerics/output_grid.hpp"

// Writes or prepares one grid block; s is the step row of the year, m the month.
//   0: count, first, last = the output grid (no output)
//   1: the x vector row; count = x_count
//   2: the xz matrix of step row s (nz + 1 rows)
//   3: the monthly-mean block (mon rows)
//   4: stores the filter-layer means of month m (no output)
//   5: the plan-view block; count = x_count
// Any other mode does nothing. Returns 1 when the plan view's lateral conduction spent the
// integrator's trial budget (its block is then left unfinished), otherwise 0.
int write_results(Gw& gw, int mode, int s, int m, int& count, double& first, double& last);

// Writes one data row: a line break, then each value with "%7.1lf " or "%7.2lf ".
void write_row_1(Gw& gw, const double* values, int n);
void write_row_2(Gw& gw, const double* values, int n);

// The plan-view block (mode 5): ellipse axes in the log, the two width lines, the hydraulic
// half-width row and the warm and cold half-width rows of every month. Returns 1, having
// written nothing, when the lateral conduction spent the integrator's trial budget.
int write_plan_view_block(Gw& gw, const OutputGrid& grid);
