#pragma once
// The result file varn_output.txt: one writer per block along the output grid, and the single
// lines between them. Each line begins with its own line break; each value of a data row is
// followed by one blank. The texts are those of core/output_format.hpp. The writers print what
// the driver hands them; with a recorder, each also hands it every value it writes,
// unformatted, for the fields file.
#include <vector>

#include "core/gw.hpp"
#include "model/output_grid.hpp"
#include "model/plan_view.hpp"

class FieldsRecorder;

// The header: title, spacings, x range, x vector and z vector. Written once, when the output
// spacing Gdx has been fixed. A recorder keeps the x and z vectors.
void write_header(Gw& gw, const OutputGrid& grid, FieldsRecorder* fields = nullptr);

// The heading of the xz matrix of month m.
void write_month_heading(Gw& gw, int m);

// The xz matrix of step row s (month m): one row per layer index 0..nz, top row first.
void write_section(Gw& gw, const OutputGrid& grid, int s, int m, FieldsRecorder* fields = nullptr);

// The heading of the monthly-mean block.
void write_means_heading(Gw& gw);

// The filter-layer means along x, one row per month in time order.
void write_monthly_means(Gw& gw, const OutputGrid& grid, FieldsRecorder* fields = nullptr);

// The two extent lines, each followed by its log entry.
void write_extents(Gw& gw);

// The plan view: the ellipse axes (also in the log) with the capture width at the peak flow,
// then the capture half-width row, then for every month the warm and the cold half-width rows.
void write_plan_view_axes(Gw& gw, const EllipseAxes& axes, FieldsRecorder* fields = nullptr);
void write_capture_row(Gw& gw, const OutputGrid& grid, const std::vector<double>& hydraulic,
                       FieldsRecorder* fields = nullptr);
void write_month_half_widths(Gw& gw, const OutputGrid& grid, int m, const std::vector<double>& warm,
                             const std::vector<double>& cold, FieldsRecorder* fields = nullptr);

// The line that closes a complete file.
void write_end_line(Gw& gw);
