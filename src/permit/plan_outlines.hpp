#pragma once
// The plan-view outlines as numbers: the warm and the cold half-width along the output grid at
// any threshold, drawn the way the run draws its 1 K rows (each stretch of the month's
// filter-layer mean beyond the threshold becomes a half ellipse of the aspect LY/LX), and the
// line of the capture zone at peak flow, closed at its upstream stagnation point.
#include <vector>

#include "fields/fields_read.hpp"
#include "permit/plan_contours.hpp"
#include "permit/run_files.hpp"

namespace permit {

using fields_read::FieldsFile;

// Half-widths at the grid points (x_count values) of the stretches where `profile` (the month's
// filter-layer means, 0.0 beyond the model) lies more than `threshold` above (warm) or below
// `reference` (the month's undisturbed aquifer mean); `aspect` is LY/LX.
std::vector<double> ellipse_half_widths(const std::vector<double>& profile, double x_first, double Gdx,
                                        double reference, double threshold, bool warm, double aspect);

// What the outlines' change is of: the permit figure's measure, the largest change of any filter
// layer (with the fields file's sections); without them the run's own filter-layer mean; with a
// plan field the field's filter-section mean.
inline constexpr const char* kAnyLayerMeasure = "largest change of any filter layer";
inline constexpr const char* kFilterMeanMeasure = "filter-layer mean";
inline constexpr const char* kPlanFieldMeasure = "plan field (filter-section mean)";

// Half-widths drawn the same way from a profile of changes against the undisturbed ground (K,
// NaN beyond the model): the stretches where the change exceeds `threshold` (warm) or falls
// below -`threshold` (cold).
std::vector<double> change_half_widths(const std::vector<double>& change, double x_first, double Gdx, double threshold,
                                       bool warm, double aspect);

// Per threshold of the fields file, per month: the warm and the cold half-width rows. Needs the
// undisturbed temperature of the fields file; empty without it.
struct ThresholdRows {
    double threshold;
    std::vector<std::vector<double>> warm, cold;  // [month][i]
};
std::vector<ThresholdRows> threshold_rows(const ResultFile& r, const FieldsFile& fields, int first_row, int last_row,
                                          double LX, double LY);

// The same rows in the measure of the permit figure Lmax: per month and grid point the largest
// warming and the strongest cooling of any filter layer (rows first_row .. last_row of the
// sections) instead of the filter-layer mean, each stretch beyond a threshold a half ellipse of
// the aspect LY/LX. Empty without the sections of the fields file.
std::vector<ThresholdRows> any_layer_rows(const ResultFile& r, const FieldsFile& fields, int first_row, int last_row,
                                          double LX, double LY);

// The rows the map, the receptors and the key figures share: any_layer_rows over the filter
// section's layer rows (nzA + 1 .. nzA + nzH of the log) with the log's ellipse axes; and the
// rows of one threshold among them (null when the fields file has no such threshold).
std::vector<ThresholdRows> permit_measure_rows(const ResultFile& r, const FieldsFile& fields, const LogFigures& log);
const ThresholdRows* rows_at(const std::vector<ThresholdRows>& rows, double threshold);

// The edge of the zone of well water at peak flow, y >= 0 side, from the stagnation point
// (x = -Bmax/2pi, y = 0) downstream to x_end, as points (x, y). The line is x = -y cot(2 pi y / Bmax)
// of a well in a uniform flow, the curve whose roots the run's capture row holds.
std::vector<PlanPoint> capture_edge(double Bmax, double x_end, int points = 120);

}  // namespace permit
