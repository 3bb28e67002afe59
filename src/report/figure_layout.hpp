#pragma once
// Sizes and texts that the report's figures share, px unless said otherwise.
#include <cstddef>
#include <vector>

namespace report::layout {

constexpr double kFigureWidth = 960.0;
constexpr double kPlotLeft = 75.0;
constexpr double kPlotTop = 55.0;
constexpr double kPlotWidth = 700.0;
constexpr double kBelowPlot = 60.0;  // tick labels and axis title
constexpr const char* kXTitle = "x along the flow from the well (m)";

// A section is drawn half the page wide, two side by side: a narrow plot and its colour bar.
// The absolute and the change sections share the size, so that either kind pairs on the page.
constexpr double kSectionHeight = 140.0;
constexpr double kSectionLeft = 66.0;
constexpr double kSectionPlotWidth = 322.0;
constexpr double kSectionWidth = 490.0;
// Slices of a section's colour bar.
constexpr int kLegendSlices = 64;
// Fill of grid points beyond the modelled section.
constexpr const char* kNoDataFill = "#d9d9d9";

// An along-flow figure ends this share of the shown length, and at least this many grid
// spacings, after the last point that it has to show.
constexpr double kTailShare = 0.2;
constexpr double kTailSpacings = 3.0;

// Left edge of grid cell i: halfway to the previous point, or the grid's first point; and the
// right edge, halfway to the next point or `last`.
inline double cell_left(const std::vector<double>& xs, std::size_t i, double first) {
    return i == 0 ? first : 0.5 * (xs[i - 1] + xs[i]);
}
inline double cell_right(const std::vector<double>& xs, std::size_t i, double last) {
    return i + 1 >= xs.size() ? last : 0.5 * (xs[i] + xs[i + 1]);
}

}  // namespace report::layout
