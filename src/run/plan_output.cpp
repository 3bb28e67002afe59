/*
 * Turns a finished run into a map of temperature change, in coordinates along and across the
 * groundwater flow. The site file and the run's Lmax fix the reach, and from it follow the grid,
 * the setup and the solved field, in that order. Checks of what the grid can hold gather in one
 * note, which goes to standard error, to the caller and, with a recorder, into the fields file
 * together with the map coordinates.
 */
#include "run/plan_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/constants.hpp"
#include "core/file_names.hpp"
#include "model/plan_coupling.hpp"
#include "site/site_crs.hpp"
#include "site/site_file.hpp"

namespace {

// Most cells of a plan field whose spacing was given (each distinct monthly rate keeps its flow
// and sweep, some 140 bytes a cell): beyond, the automatic spacing is used.
constexpr double kMostPlanCells = 5.0e5;
// A spacing coarser than this share of the capture width at the peak rate cannot draw the
// zone of well water.
constexpr double kCaptureCells = 0.25;

void add_note(std::string& note, const std::string& line) { note += (note.empty() ? "" : "; ") + line; }

// The attribute lets the compiler check the arguments against the format; text beyond 511
// characters is cut off.
std::string say(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string say(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

bool plan_field_on(const Gw& gw) { return gw.opt.conduction == Conduction::consistent; }

PlanOutcome compute_run_plan(const Gw& gw, FieldsRecorder* fields) {
    PlanOutcome out;
    // The site file of the run folder (the working directory of the run): the pair's extraction
    // well and the placement of the field on the map.
    site::SiteOptions site;
    std::string error;
    if (!site::read_site_file(file_names::kSite, site, error)) {
        std::fprintf(stderr, "varn: plan: the site file is not used: %s\n", error.c_str());
        // A failed read may have filled some fields already, so all are reset: the run goes on
        // without placement or extraction well.
        site = site::SiteOptions{};
    }
    // Guards each later dereference of east, north and flow_azimuth; without all three the angle
    // stays 0 and is not used for any coordinate.
    const bool oriented = site.east && site.north && site.flow_azimuth;
    const double az = oriented ? *site.flow_azimuth * varn::kPi / 180.0 : 0.0;
    const double sin_az = std::sin(az), cos_az = std::cos(az);
    std::optional<PairWell> extraction;
    if (oriented && site.extraction_east && site.extraction_north) {
        // The inverse of the placement below: x along the flow, y to its left.
        const double dE = *site.extraction_east - *site.east, dN = *site.extraction_north - *site.north;
        // The azimuth counts clockwise from north, so the flow points along (sin, cos) in east and
        // north. With an azimuth of 90 degrees, a well 30 m east and 10 m north gets x = 30 and y
        // = 10.
        extraction = PairWell{dE * sin_az + dN * cos_az, -dE * cos_az + dN * sin_az};
    } else if (site.extraction_east || site.extraction_north) {
        add_note(out.note,
                 "the site file names an extraction well but not the well and flow_azimuth: the pair's "
                 "own flow is left out");
    }

    const PlanReach reach = plan_reach(gw, gw.Lmax, extraction);
    double spacing = gw.opt.plan_spacing;
    if (spacing > 0.0 && plan_cells(reach.upstream, reach.downstream, reach.half_width, spacing) > kMostPlanCells) {
        std::fprintf(stderr,
                     "varn: plan: --plan-spacing=%g would need more than %.0f cells over %.0f m by %.0f m; the "
                     "automatic spacing is used\n",
                     spacing, kMostPlanCells, reach.upstream + reach.downstream, 2 * reach.half_width);
        // Zero asks plan_grid for its automatic spacing, so this must be set before the grid is
        // formed.
        spacing = 0.0;
    }
    const PlanGrid grid = plan_grid(reach.upstream, reach.downstream, reach.half_width, spacing);
    const PlanSetup setup = plan_setup(gw, gw, grid, extraction, filter_exchange_rates(gw, gw));
    out.field = compute_plan_field(setup);
    const PlanResult& r = out.field;

    // What the grid cannot hold.
    double q_peak = 0.0;
    for (int m = 1; m <= gw.mon; ++m) q_peak = std::max(q_peak, gw.QB[static_cast<std::size_t>(m)]);
    const double q0 = gw.kf * gw.j;
    // Width of undisturbed flow that carries the peak rate: with kf = 0.001, j = 0.01, H = 10 and
    // a peak of 0.001 it is 10 m, and a spacing above 2.5 m is noted. Without flow the width is
    // infinite and the note cannot appear.
    const double capture = q0 > 0.0 ? q_peak / (q0 * gw.H) : HUGE_VAL;
    if (grid.spacing > kCaptureCells * capture)
        add_note(out.note, say("the plan spacing of %g m is coarser than a quarter of the capture width of %.3g m: "
                               "the zone of well water is not resolved and the widths are too wide",
                               grid.spacing, capture));
    // The widths returned below are dropped: the calls serve only to set this flag, shared by all
    // months and both kinds of anomaly.
    bool at_edge = false;
    for (int m = 1; m <= gw.mon; ++m) {
        plan_full_width(r, m, varn::kAnomalyThreshold, true, &at_edge);
        plan_full_width(r, m, varn::kAnomalyThreshold, false, &at_edge);
    }
    if (at_edge)
        add_note(out.note, say("the 1 K zone reaches the side of the plan grid at %.0f m from the flow line: the "
                               "widths are cut there",
                               reach.half_width));
    if (extraction && setup.extraction) {
        // The well's place in cell units, counted from the first grid point. Half a cell beyond
        // the outer points still counts as inside: with nx = 100, from -0.5 to 99.5.
        const double ux = (extraction->x - r.x.front()) / r.spacing, uy = (extraction->y - r.y.front()) / r.spacing;
        if (ux < -0.5 || uy < -0.5 || ux > r.nx - 0.5 || uy > r.ny - 0.5)
            add_note(out.note, "the extraction well lies outside the plan grid");
    }
    std::fprintf(stderr,
                 "varn: plan: field at filter depth on %d x %d cells of %g m (%.0f m upstream to %.0f m downstream, "
                 "%.0f m either side)%s\n",
                 r.nx, r.ny, r.spacing, -r.x.front(), r.x.back(), r.y.back(),
                 extraction ? ", with the extraction well's flow" : "");
    // Joules are shown as MJ, and the discrepancy as a share of the well's heat without its sign;
    // a well heat of zero prints 0 % instead of dividing by it.
    const PlanBudget& b = r.budget;
    std::fprintf(stderr,
                 "varn: plan: heat of the final year in MJ: well %.4g, stored %.4g, layers above and below %.4g, "
                 "edges %.4g, extraction well %.4g; discrepancy %.3f %%\n",
                 b.well * 1e-6, b.stored * 1e-6, b.vertical * 1e-6, b.boundary * 1e-6, b.extracted * 1e-6,
                 b.well != 0.0 ? 100.0 * b.discrepancy() / std::fabs(b.well) : 0.0);
    if (!out.note.empty())
        std::fprintf(stderr, "varn: plan: the model cannot represent this site: %s\n", out.note.c_str());

    if (fields == nullptr) return out;
    // The arrays are copied, since the caller still gets the whole field in the outcome.
    FieldsRecorder::Plan& p = fields->plan;
    p.x = r.x;
    p.y = r.y;
    p.change = r.dT;
    p.method = plan_method_line();
    p.note = out.note;
    p.spacing = r.spacing;
    if (oriented && site.crs) {
        p.epsg = *site.crs;
        p.wkt = site::crs_wkt(*site.crs);
        p.easting.resize(static_cast<std::size_t>(r.nx) * static_cast<std::size_t>(r.ny));
        p.northing.resize(p.easting.size());
        for (int j = 0; j < r.ny; ++j)
            for (int i = 0; i < r.nx; ++i) {
                const double x = r.x[static_cast<std::size_t>(i)], y = r.y[static_cast<std::size_t>(j)];
                // Row by row with x running fastest: for nx = 100, point i = 5 of row j = 2 lies
                // at 205, in easting and northing alike.
                const std::size_t at =
                    static_cast<std::size_t>(j) * static_cast<std::size_t>(r.nx) + static_cast<std::size_t>(i);
                p.easting[at] = *site.east + x * sin_az - y * cos_az;
                p.northing[at] = *site.north + x * cos_az + y * sin_az;
            }
    }
    return out;
}
