#pragma once
// The report's figures, each a standalone SVG element: the temperature section of a month,
// the monthly aquifer means along the flow path, and the plan view of the anomaly.
#include <string>
#include <vector>

#include "report/run_files.hpp"

namespace report {

// Temperatures that the colour scale spans, °C.
struct ColourRange {
    double lo = 0.0, hi = 0.0;
};

// Number of grid points, counted from the upstream end, that lie inside the modelled section.
// Beyond the last model column the run writes 0.00 at every depth and as the aquifer mean;
// that trailing run of zeros is no temperature and the figures leave it out.
int modelled_points(const std::vector<std::vector<double>>& rows);
int modelled_points(const std::vector<double>& row);

// Positions of the output grid as the run forms them: x_first, then repeated addition of Gdx.
std::vector<double> grid_x(const ResultFile& r);
// Depths of the layer rows: 0, then repeated addition of Gdz.
std::vector<double> grid_z(const ResultFile& r);

// One colour scale for all months, over the modelled points of every section.
ColourRange section_colour_range(const ResultFile& r);

// Heat map of month m (1-based): x along the flow, depth downward, the well marked, legend in °C.
std::string section_figure(const ResultFile& r, int month, const ColourRange& range);
// The filter-layer mean temperature along x, one line per month.
std::string means_figure(const ResultFile& r);
// Warm and cold half-width outlines of every month mirrored about the flow axis, and the
// capture half-width at peak flow, with equal scales in x and y.
std::string plan_figure(const ResultFile& r);

}  // namespace report
