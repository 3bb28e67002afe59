#pragma once
// The inputs of a run as the parameter file gave them, checked and completed by input/ (the
// automatic step, grid length and layer thickness, the fixed site values, the plume estimate).
// Filled once before the model is built; every later stage reads them as const.
#include <vector>

struct CheckedInputs {
    // Integrator settings: accuracy, first and smallest step as fractions of dt_ref, cap of dt_ref (s).
    double ACCUR = 0, DT_INIT = 0, DT_MIN = 0, DT_MAX = 0;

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

    double QBmean = 0;                    // mean flow rate, m³/s
    double TEBm = 0;                      // mean temperature change, K
    double T_BCm = 0;                     // mean surface temperature, °C
    double L_Ingerle = 0, B_Ingerle = 0;  // plume length and width of the heat-balance estimate, m
    double H = 0;                         // thickness of the filter section, m
    double A = 0;                         // depth of the water table, m
    double kf = 0;                        // hydraulic conductivity, m/s
    double j = 0;                         // hydraulic gradient
    double nst = 0;                       // thickness of the zone below the filter section, m
    double zB = 0;                        // partially penetrating well: saturated thickness above the filter, m
    double LFB = 0;                       // partially penetrating well: filter length, m
    int VBY = 0;                          // 1 = fully penetrating well, otherwise partially penetrating
    int year = 0;                         // simulated years
    int mon = 0;                          // periods per year
    int step = 0;                         // calculation steps per period
    int nc_y = 0;                         // length of the column grid in years
    double Gdz = 0;                       // layer thickness, m
    int BCST = 0;                         // 1 lets heat pass the bottom of the section

    // The output window. A value the file leaves at 0 is chosen later: minx_out and maxx_out
    // from the column geometry when the model is built, Gdx from the anomaly's extent after
    // the time loop.
    double Gdx = 0;          // output grid spacing in x, m
    double minx_out = 0;     // upstream limit of the output window, m
    double maxx_out = 0;     // downstream limit of the output window, m
    long maxx_out_line = 0;  // line of maxx_out in the parameter file, for messages about the window
};

// The two switches of the parameter file, read as the integers the file holds: VBY 1 is a
// fully penetrating well (any other value a partially penetrating one), BCST 1 lets heat pass
// the bottom of the section (any other value insulates it).
inline bool fully_penetrating(const CheckedInputs& in) { return in.VBY == 1; }
inline bool open_bottom(const CheckedInputs& in) { return in.BCST == 1; }
