#pragma once
// The temperature change in plan at filter depth: a depth-averaged finite-volume heat transport
// over the filter section on a uniform grid of square cells, x along the regional flow from the
// return well, y across it (positive to the left looking downstream). Numbers only.
//
// Method (each formula names its source in plan_field.cpp):
// - the water's flow is the regional Darcy flux plus the return well as a source and, where the
//   pair's extraction well is known, the extraction well as a sink of the same rate (Strack
//   1989, superposition); the flow through every cell face is the exact integral of that flow
//   over the face, so each cell's balance of water closes to rounding;
// - the heat moves with the water at q·Cw/C (flux-form upwind, Patankar 1980, ch. 5),
//   implicit in time and swept from high to low head so that the well's fast radial flow needs
//   no small step;
// - conduction across the filter section with the aquifer's bulk conductivity (Fourier's law,
//   the five-point balance of Patankar 1980, ch. 4), explicit;
// - heat passed to the layers above and below at a rate per second that the driver supplies
//   (from a column of the section's layers, model/plan_coupling), implicit;
// - the well adds Cw·Q·dT_return, the extraction well takes Cw·Q·dT of its cell.
// The state is the change against the undisturbed filter section, so the scheme is linear in the
// returned change: warm and cold water give fields that are each other's negative, exactly.
#include <vector>

struct PlanAquifer {
    double H = 0;       // thickness of the filter section, m
    double q0 = 0;      // Darcy flux of the regional flow, m/s
    double C = 0;       // volumetric heat capacity of the saturated aquifer, J/(m³·K)
    double Cw = 0;      // volumetric heat capacity of water, J/(m³·K)
    double lambda = 0;  // bulk thermal conductivity of the saturated aquifer, W/(m·K)
};

// Cells and calendar of a plan computation.
struct PlanSetup {
    PlanAquifer aquifer;
    double spacing = 0;       // m, the same along and across the flow
    int nx = 0;               // cells along the flow
    int ny = 0;               // cells across the flow (odd: the well's row in the middle)
    int i_well = 0;           // column of the return well's cell (its centre is x = 0)
    bool extraction = false;  // the pair's extraction well takes the same rate
    double xe = 0, ye = 0;    // its position, m, in the plan frame
    int mon = 0;              // periods per year
    int years = 0;            // simulated years; the last is recorded
    double month_seconds = 0;
    std::vector<double> rate;       // m³/s, periods 1..mon (entry 0 unused)
    std::vector<double> change;     // K, the returned water against the undisturbed aquifer, 1..mon
    std::vector<double> loss_rate;  // 1/s, heat passed to the layers above and below, 1..mon; empty = none
};

// Heat of the final year (J) in the plan, into the filter section positive.
struct PlanBudget {
    double well = 0;       // brought by the return well
    double extracted = 0;  // taken by the extraction well (negative)
    double boundary = 0;   // carried and conducted across the edges of the grid (negative out)
    double vertical = 0;   // passed to the layers above and below (negative out)
    double stored = 0;     // change of the heat held in the filter section
    double discrepancy() const { return well + extracted + boundary + vertical - stored; }
};

struct PlanResult {
    int nx = 0, ny = 0, mon = 0;
    double spacing = 0;
    std::vector<double> x;   // cell centres along the flow, m (nx)
    std::vector<double> y;   // cell centres across the flow, m (ny)
    std::vector<double> dT;  // K, month-end fields of the final year, [m-1][j][i]
    PlanBudget budget;
    int most_steps = 0;  // the largest number of time steps in a month
    double value(int m, int j, int i) const {
        return dT[(static_cast<std::size_t>(m - 1) * static_cast<std::size_t>(ny) + static_cast<std::size_t>(j)) *
                      static_cast<std::size_t>(nx) +
                  static_cast<std::size_t>(i)];
    }
};

// The grid of a plan around the well: upstream reach, downstream reach and half-width across the
// flow (m), and the spacing (0 = automatic: about kPlanTargetCells cells, rounded up to 1, 2, 2.5
// or 5 times a power of ten). The domain is widened to whole cells.
inline constexpr double kPlanTargetCells = 20000;
struct PlanGrid {
    double spacing = 0;
    int nx = 0, ny = 0, i_well = 0;
};
PlanGrid plan_grid(double upstream, double downstream, double half_width, double spacing);

// Cells a grid of that spacing would have (for refusing one that is too large before building it).
double plan_cells(double upstream, double downstream, double half_width, double spacing);

// Runs the transport over setup.years years and records the month ends of the last.
// Throws std::bad_alloc when the storage cannot be had.
PlanResult compute_plan_field(const PlanSetup& setup);

// Half-width (m) at distance x along the flow of the zone at least `threshold` K off (warm: above
// +threshold, else below -threshold) in month m: the farthest crossing from the centre line on
// either side, placed by linear interpolation between cell centres (and between columns in x).
// 0 where the zone does not reach x; the edge of the grid where it touches it (*at_edge set).
double plan_half_width(const PlanResult& r, int m, double x, double threshold, bool warm, bool* at_edge = nullptr);

// Largest full width across the flow (left reach plus right reach, m) of that zone over every
// column of month m.
double plan_full_width(const PlanResult& r, int m, double threshold, bool warm, bool* at_edge = nullptr);

// Share of the returned water that the extraction well takes back in month m, from the discrete
// flow of the plan (steady, advection only): a tracer of the returned water swept through the
// cells until it settles. 0 without an extraction well or without flow.
double plan_recirculated_share(const PlanSetup& setup, int m);
