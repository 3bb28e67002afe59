#pragma once
// The result file varn_output.txt: every block that runs along the output grid and the
// single lines between them. Each line begins with its own line break; each value of a data
// row is followed by one blank. The texts are those of core/output_format.hpp.
#include "core/gw.hpp"

class FieldsRecorder;

// The blocks of write_results, by their mode number.
enum ResultBlock : int {
    kGridOnly = 0,      // count, first, last = the output grid (no output)
    kXVector = 1,       // the x vector row; count = x_count
    kSection = 2,       // the xz matrix of step row s (nz + 1 rows)
    kMonthlyMeans = 3,  // the monthly-mean block (mon rows)
    kStoreMeans = 4,    // stores the filter-layer means of month m (no output)
    kPlanView = 5,      // the plan-view block; count = x_count
};

// Writes or prepares one grid block; s is the step row of the year, m the month. Each call
// computes the output grid afresh. Any mode other than those of ResultBlock does nothing.
// With a recorder, the x vector, sections, monthly means and plan view also hand it every
// value they write, unformatted, for the fields file. Returns 1 when the plan view's lateral
// conduction spent the integrator's trial budget (its block is then left unfinished), otherwise 0.
int write_results(Gw& gw, int mode, int s, int m, int& count, double& first, double& last,
                   FieldsRecorder* fields = nullptr);

// The header: title, spacings, x range, x vector and z vector. Written once, when the output
// spacing Gdx has been fixed. A recorder keeps the x and z vectors.
void write_header(Gw& gw, FieldsRecorder* fields = nullptr);

// The heading of the xz matrix of month m.
void write_month_heading(Gw& gw, int m);

// The heading of the monthly-mean block.
void write_means_heading(Gw& gw);

// The two extent lines, each followed by its log entry.
void write_extents(Gw& gw);

// The line that closes a complete file.
void write_end_line(Gw& gw);
