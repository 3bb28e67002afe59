#pragma once
// The report's figures, each a standalone SVG element, titles and axes in the page's language: the temperature section of a month,
// the monthly aquifer means along the flow path, and the plan view of the anomaly.
#include <limits>
#include <string>
#include <vector>

#include "fields/fields_read.hpp"
#include "permit/plan_outlines.hpp"
#include "permit/receptors.hpp"
#include "permit/run_files.hpp"
#include "report/svg_plot.hpp"
#include "texts/language.hpp"

namespace report {

using namespace permit;       // the run read back and its permit checks
using namespace fields_read;  // the fields file read back

// Temperatures that the colour scale spans, °C.
struct ColourRange {
    double lo = 0.0, hi = 0.0;
};

// Number of grid points, counted from the upstream end, that lie inside the modelled section.
// Beyond the last model column the run writes 0.00 at every depth and as the aquifer mean;
// that trailing run of zeros is no temperature and the figures leave it out.
int modelled_points(const std::vector<std::vector<double>>& rows);
int modelled_points(const std::vector<double>& row);

// Whether the model's zones sit at the input's depths, in layers of unequal thickness (the
// consistent conduction form), rather than on whole layers of Gdz: the fields file says so when
// there is one; otherwise the result file's printed depths show it, departing from the even
// layers by more than their rounding.
bool zones_at_input_depths(const ResultFile& r, const FieldsFile* fields);
// Depths of the layer rows: 0, then repeated addition of Gdz; the printed depths where the
// layers are uneven.
std::vector<double> grid_z(const ResultFile& r);

// One colour scale for all months, over the modelled points of every section.
ColourRange section_colour_range(const ResultFile& r);

// Heat map of month m (1-based): x along the flow, depth downward, the well marked, legend in °C;
// with `log` also the filter section, the model's depths beside the input's.
std::string section_figure(const ResultFile& r, int month, const ColourRange& range, const LogFigures* log = nullptr,
                           texts::Language lang = texts::Language::en);

// The filter section on a section figure of frame f and layer depths zs: dashed lines and a bar
// at the model's depths, a hollow bar at the input's, and their key below the plot.
void draw_filter(std::string& svg, const Frame& f, const std::vector<double>& zs, const LogFigures& log,
                 texts::Language lang = texts::Language::en);
// The filter-layer mean temperature along x, one line per month; x ends at x_end when it is
// given (a number), otherwise at the grid's end.
std::string means_figure(const ResultFile& r, double x_end = std::numeric_limits<double>::quiet_NaN(),
                         texts::Language lang = texts::Language::en);

// The plan view at equal scales in x and y: the envelope over the months (largest warm and cold
// half-width at each x) mirrored about the flow axis, one outline each, with the month of the
// largest outline named; with `monthly_outlines` also each month's outline as a thin line; the
// capture zone at peak flow closed at its stagnation point, the view reaching upstream beyond
// it; below the plot the flow arrow and a scale bar. With a map orientation also a north arrow
// and the grid of the map's coordinates with labelled lines; `marks` are drawn as points.
// `extras` gives the outlines in another measure (the permit figure's: the largest change of any
// filter layer) in place of the result file's filter-layer mean, and property lines drawn as lines.
struct PlanLine {
    std::string label;
    std::vector<PlanPoint> points;  // flow frame, m
};
struct PlanExtras {
    const ThresholdRows* outline = nullptr;      // the 1 K rows to draw; nullptr: the result file's
    const char* measure = nullptr;               // what their change is of, for the legend
    std::vector<PlanLine> lines;                 // property lines
    texts::Language lang = texts::Language::en;  // of the figure's words
    // The month the key names for the warm and the cold outline (the month of the farthest 1 K
    // extent, as the key figures name it); 0: the month whose outline reaches furthest.
    int warm_month = 0, cold_month = 0;
};
std::string plan_figure(const ResultFile& r, const MapOrientation* map = nullptr,
                        const std::vector<PlanMark>* marks = nullptr, bool monthly_outlines = false,
                        const PlanExtras* extras = nullptr);

// --- With the fields file: the change against the undisturbed ground ---

// Where every along-flow figure ends: a margin after the largest extent of the anomaly over all
// thresholds, at most the grid's end; the grid's end when no extent is known.
double along_flow_end(const ResultFile& r, const FieldsFile& fields);
// Half-range of the diverging colour scale, K: the largest change shown, at least the largest
// threshold, so that the scale is the same for every month.
double change_limit(const FieldsFile& fields);

// A line segment of an isotherm, in data coordinates (x along the flow, z depth), m.
struct Segment {
    double x0, z0, x1, z1;
};
// The isotherm of `level` K on the grid (xs, zs) of values v[k][i] by marching squares; cells
// with a value that is not a number are left out. `warm` takes the change itself, otherwise its
// negative (the cold isotherm of -level).
std::vector<Segment> isotherm(const std::vector<double>& xs, const std::vector<double>& zs,
                              const std::vector<std::vector<double>>& v, double level, bool warm);

// Month m (1-based) of temperature_change on a diverging colour scale centred on 0 K, with the
// labelled isotherms of every threshold, the filter section marked, x up to x_end.
std::string change_section_figure(const FieldsFile& fields, const LogFigures& log, int month, double x_end,
                                  double limit, texts::Language lang = texts::Language::en);

}  // namespace report
