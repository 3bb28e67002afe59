#pragma once
// Receptors: places the plume must keep clear of (a neighbour's well, a property line, a
// spring), each checked month by month. With the plan field of the fields file, the field's
// change at the receptor decides (bilinear between its grid points) against 1 K; without one,
// the 1 K outline of the plan view: the half-widths of the result file mirrored about the flow
// axis, straight between the grid points, closed on the axis where the width ends, as the plan
// view and the GeoJSON draw it. A width that no plume can have makes the verdict "cannot be
// judged", never "outside".
#include <optional>
#include <string>
#include <vector>

#include "fields/plan_field.hpp"
#include "fields/fields_read.hpp"
#include "permit/plan_outlines.hpp"
#include "permit/run_files.hpp"
#include "site/site_file.hpp"
#include "texts/language.hpp"

namespace permit {

using fields_read::FieldsFile;

// Where the site lies on a map: the well in a projected coordinate system (m) and the direction
// of the groundwater flow, clockwise from grid north (degrees).
struct MapOrientation {
    double east = 0.0, north = 0.0;
    double flow_azimuth = 0.0;
};
// A point drawn on the plan view: x along the flow and y across it to the left (m), its label,
// and whether it is drawn as alarmed (inside the anomaly, or reached by the return water).
struct PlanMark {
    double x = 0.0, y = 0.0;
    std::string label;
    bool alarm = false;
};

// A map point in the flow frame: x along the flow from the well, y across it to the left (m).
void to_flow_frame(const MapOrientation& map, double east, double north, double& x, double& y);

// The largest distance (m) between the field's own map coordinates (easting, northing) and where
// the site's well and flow azimuth place its grid points; NaN when the field has none.
double placement_gap(const plan_field::PlanField& f, const MapOrientation& map);

// Whether (x, y) lies inside the outline of the half-widths w on the grid xs (on its edge counts).
bool inside_outline(const std::vector<double>& xs, const std::vector<double>& w, double x, double y);
// Shortest distance from (x, y) to the edge of that outline; 0 inside; empty without an outline.
std::optional<double> distance_to_outline(const std::vector<double>& xs, const std::vector<double>& w, double x,
                                          double y);

// Where a verdict comes from.
enum class ReceptorSource { section_widths, plan_field };

struct ReceptorVerdict {
    std::string name;
    ReceptorSource source = ReceptorSource::section_widths;
    // Why the receptor cannot be judged, in the language the checks were made in; empty when it can.
    std::string unjudged;
    double x = 0.0, y = 0.0;           // flow frame, m
    std::vector<int> months_inside;    // months (1-based) inside the warm or cold 1 K outline
    std::optional<double> distance_m;  // shortest distance to the 1 K outline over the year; 0 inside
    int closest_month = 0;             // month of that distance
    // The change on the plume's centre line at the receptor's distance along the flow: the
    // largest deviation of any filter layer over the months (signed), an upper bound for the
    // receptor beside the line. Needs the fields file.
    std::optional<double> centreline_change_K;
    // With the plan field: the largest warming and the strongest cooling at the receptor over
    // the months (K, signed); empty where no month warms or cools it.
    std::optional<double> warming_K, cooling_K;
    // The largest change at the receptor (signed, K) and its month: from the plan field, or
    // without one the centre-line change above, an upper bound. Empty when neither is there.
    std::optional<double> largest_change_K;
    int change_month = 0;
    // A property line: judged at points along its whole length; x, y are then the point of the
    // line nearest to the 1 K outline.
    bool boundary = false;
    // What the 1 K outline's change is of (kAnyLayerMeasure, kFilterMeanMeasure, kPlanFieldMeasure).
    const char* measure = kFilterMeanMeasure;
};

// Why the half-widths of the result file cannot outline the plume: a negative width (a failed
// capture search), or a width far beyond the 1 K extent; empty when they can.
std::string widths_not_physical(const ResultFile& r, texts::Language lang = texts::Language::en);

// The verdict at a receptor: from the plan field when `plan` is given, else from the result
// file's half-widths.
// With `outline`, its 1 K rows take the place of the result file's half-widths. A reason why it
// cannot be judged is written in `lang`.
ReceptorVerdict assess_receptor(const ResultFile& r, const FieldsFile* fields, const LogFigures& log,
                                const MapOrientation& map, const site::Receptor& receptor,
                                const plan_field::PlanField* plan = nullptr, const ThresholdRows* outline = nullptr,
                                texts::Language lang = texts::Language::en);

// A property line judged like a receptor at points along its whole length: its vertices and
// points between them no farther apart than `line_spacing` (half the finest grid spacing that
// judges it, so that no stretch of the plume narrower than a grid cell slips between two points).
ReceptorVerdict assess_boundary(const ResultFile& r, const FieldsFile* fields, const LogFigures& log,
                                const MapOrientation& map, const site::Boundary& boundary,
                                const plan_field::PlanField* plan = nullptr, const ThresholdRows* outline = nullptr,
                                texts::Language lang = texts::Language::en);
// Half the output grid's spacing Gdx, or of the plan field's finest spacing when it judges.
double line_spacing(const ResultFile& r, const plan_field::PlanField* plan);
// The points of a polyline, its vertices kept, at most `spacing` apart (coarser only beyond
// 20000 points).
std::vector<std::pair<double, double>> sample_line(const std::vector<std::pair<double, double>>& line, double spacing);

// "plan field" or "section widths".
const char* receptor_source_name(ReceptorSource s);

// A few words for the map and the table: "inside 1 K", "outside 1 K" or "cannot be judged"; in
// German for a German page (the map files keep the English words).
const char* receptor_verdict(const ReceptorVerdict& v, texts::Language lang = texts::Language::en);

// The report's section on the receptors, months named for a year of `months` periods. Plain
// ASCII HTML in the page's language.
std::string receptors_section(const std::vector<ReceptorVerdict>& verdicts, texts::Language lang = texts::Language::en,
                              int months = 12);

}  // namespace permit
