#pragma once
#include <span>

#include "core/constants.hpp"
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// What a column's deviation from the undisturbed temperature is: the largest deviation of any
// filter layer, or the deviation of the filter layers' mean.
enum class ExtentMeasure { largest_layer, layer_mean };

// How far downstream the aquifer deviates from the undisturbed temperature by `threshold` (K)
// or more at step s of the year; 1 K is the extent that the log and the result file report.
// The deviation is measured as `measure` says. Returns the position (m) where the deviation falls below the threshold, -1 when no
// column reaches it, or the negated position of the last column above it when the anomaly
// reaches the downstream end of the section.
double anomaly_extent(const Model& model, const RunState& run, ExtentMeasure measure, int s,
                      double threshold = varn::kAnomalyThreshold);

// The same for several thresholds from one scan over the columns: extents[t] is the extent at
// thresholds[t]; both spans have the same length.
void anomaly_extents(const Model& model, const RunState& run, ExtentMeasure measure, int s,
                     std::span<const double> thresholds, std::span<double> extents);

// Spacing of the output grid (m) for an anomaly of the given length; a length above 10000 m
// (or not a number) is implausible: a fatal numerical stop (NumericalStop).
double output_spacing(double length);
