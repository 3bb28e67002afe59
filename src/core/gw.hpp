#pragma once
// The record of one run: parameters, derived values, counts, model arrays, the two file
// handles and what ended a failed run. The program entry owns the one instance of a run and passes it by
// reference; a test builds a fresh one. Members start zeroed.
#include <cstdio>
#include <string>
#include <vector>

#include "core/grid_array.hpp"
#include "core/run_options.hpp"

struct Gw {
    // What the command line chose; the defaults give the established run.
    RunOptions opt;

    // Integrator settings: accuracy, first and smallest step as fractions of dt_ref, cap of dt_ref (s).
    double ACCUR = 0, DT_INIT = 0, DT_MIN = 0, DT_MAX = 0;

    // Model arrays (see setup_model).
    GridArray temp_xz;      // ncol × nz: temperature of column c in layer r (°C)
    GridArray temp_xz_new;  // ncol × nz: remapped temperatures
    GridArray diff_xz;      // ncol × nz: conduction coefficient of each cell
    GridArray dx_step;      // ncol × layouts: signed width of column c in layout r (m)
    GridArray temp_ground;  // nstep_year × nz: undisturbed temperature at the end of step c (°C)
    GridArray x_step;       // ncol × layouts: centre of column c in layout r (m)
    // Row of dx_step and x_step that holds the column layout of step s of the year, s =
    // 0..nstep_year (step 0 is the year's last step). Every step of a month has its month's
    // layout and months with the same rate share one, so the rows do not grow with mon·step.
    // Empty: row s holds step s.
    std::vector<int> layout_of_step;
    GridArray temp_mean_xmon;  // ncol × mon: filter-layer mean of column c at the end of month r
    std::vector<double> dz;    // layer thicknesses, index 0..nz+1 (m)

    double ne = 0;      // porosity
    double cv = 0;      // volumetric heat capacity of the saturated aquifer, J/(m³·K)
    double cvs = 0;     // volumetric heat capacity of the solid, J/(m³·K)
    double cvw = 0;     // volumetric heat capacity of water, J/(m³·K)
    double lamb_A = 0;  // conductivity of the unsaturated zone, W/(m·K)
    double lamb_H = 0;  // conductivity of the aquifer's solid matrix, W/(m·K)
    double lamb_W = 0;  // conductivity of water, W/(m·K)
    double alfa = 0;    // lateral spreading angle, rad

    // Monthly series, one-based (1..mon); entry 0 holds a copy of entry mon.
    std::vector<double> QB;    // flow rate returned by the well, m³/s
    std::vector<double> TEB;   // temperature change of the returned water (K); after set-up its temperature (°C)
    std::vector<double> T_BC;  // surface temperature, °C
    // The returned water's change against the undisturbed filter section as the input gave it
    // (K, 1..mon; entry 0 a copy of entry mon), kept when set-up turns TEB into a temperature.
    std::vector<double> TEB_change;

    double QBmean = 0;    // mean flow rate, m³/s
    double TEBm = 0;      // mean temperature change, K
    double T_BC_now = 0;  // surface temperature in force, °C
    double T_BCm = 0;     // mean surface temperature, °C
    // K, added to every surface temperature T_BC so that the undisturbed filter layers have the
    // measured groundwater temperature as their annual mean (--groundwater-temperature). The
    // model is linear in its boundary temperatures: the run computes with the file's T_BC and
    // adds the offset to the absolute temperatures it writes, so every change stays as it is.
    double T_offset = 0;
    double L_Ingerle = 0, B_Ingerle = 0;  // plume length and width of the heat-balance estimate, m
    double H = 0;                         // thickness of the filter section, m
    double A = 0;                         // depth of the water table, m
    double Bmean = 0;                     // capture width at the mean flow, m
    double Bmax = 0;                      // capture width at the peak flow, m
    double kf = 0;                        // hydraulic conductivity, m/s
    double j = 0;                         // hydraulic gradient
    double nst = 0;                       // thickness of the zone below the filter section, m
    double zB = 0;                        // partially penetrating well: saturated thickness above the filter, m
    double LFB = 0;                       // partially penetrating well: filter length, m
    int VBY = 0;                          // 1 = fully penetrating well, otherwise partially penetrating
    int year = 0;                         // simulated years
    int mon = 0;                          // periods per year
    int step = 0;                         // calculation steps per period
    double Gdz = 0;                       // layer thickness, m
    int BCST = 0;                         // 1 lets heat pass the bottom of the section

    int ncol = 0;        // moving columns
    int nz = 0;          // layers
    int nstep_year = 0;  // calculation steps per year
    int nc_y = 0;        // length of the column grid in years
    int istep = 0;       // calculation step within the year, 1..nstep_year
    int nzA = 0;         // last layer above the filter section
    int nzH = 0;         // layers of the filter section
    int nzS = 0;         // layers below the filter section
    int nzpu = 0;        // saturated layers above the filter (partially penetrating well)
    int ncol_up = 0;     // columns upstream of the well
    int ny_lat = 0;      // points of the lateral profile of the plan view

    double Gdx = 0;          // output grid spacing in x, m
    double minx_out = 0;     // upstream limit of the output window, m
    double maxx_out = 0;     // downstream limit of the output window, m
    long maxx_out_line = 0;  // line of maxx_out in the parameter file, for messages about the window

    double Lmax = 0;       // largest extent of the 1 K anomaly (largest filter-layer deviation), m
    double Lmax_mean = 0;  // the same for the filter-layer mean, m

    std::FILE* log = nullptr;     // log.txt
    std::FILE* result = nullptr;  // the result file, under a temporary name until it is complete
    int log_errno = 0;            // error number of the first write to the log that failed; 0 while all succeeded
    std::string error_entry;      // the code-0 entry that ended the run (log_error), for the terminal
    long solver_warnings = 0;     // the integrator's warning entries written to the log, for the terminal
};

// An absolute temperature of the model (°C) as the run writes it: shifted by the offset of a
// measured groundwater temperature, untouched (bit for bit) without one.
inline double written_temperature(const Gw& gw, double t) {
    return gw.opt.groundwater_temperature_given ? t + gw.T_offset : t;
}

// The two switches of the parameter file, read as the integers the file holds: VBY 1 is a
// fully penetrating well (any other value a partially penetrating one), BCST 1 lets heat pass
// the bottom of the section (any other value insulates it).
inline bool fully_penetrating(const Gw& gw) { return gw.VBY == 1; }
inline bool open_bottom(const Gw& gw) { return gw.BCST == 1; }

// The widths dx and centres x of the columns at step s of the year, entries 0..ncol+1.
inline int layout_row(const Gw& gw, int s) {
    return gw.layout_of_step.empty() ? s : gw.layout_of_step[static_cast<std::size_t>(s)];
}
inline const double* step_widths(const Gw& gw, int s) { return gw.dx_step.row(layout_row(gw, s)); }
inline const double* step_centres(const Gw& gw, int s) { return gw.x_step.row(layout_row(gw, s)); }
