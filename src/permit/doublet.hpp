#pragma once
// The well pair: a plan-view screening of the doublet that an open-loop system forms, the
// extraction well that feeds the heat pump and the return well that varn models, in the uniform
// regional flow. Confined, homogeneous aquifer of thickness H; steady flow in each month; the
// same rate at both wells; advection only (no dispersion, no conductive loss on the way).
//
// Method: superposed complex potentials of a sink (extraction), a source (return) and the
// uniform flow (Strack 1989, Groundwater Mechanics, ch. 3: Omega = -q0·H·z - Q/(2·pi)·ln(z - z_r)
// + Q/(2·pi)·ln(z - z_e); Bear 1972, Dynamics of Fluids in Porous Media, superposition of
// sources, sinks and uniform flow). Streamlines are traced from the return well; the share of
// its water that reaches the extraction well is the flux between the captured streamlines
// (the stream function Im Omega), the travel time is the integral of ds / |v| along a streamline
// with the pore velocity v = discharge / (H·ne).
//
// Frame: x along the regional flow, y across it to the left, the return well at the origin.
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "texts/language.hpp"

namespace permit {

struct Aquifer {
    double kf = 0;   // hydraulic conductivity, m/s
    double j = 0;    // hydraulic gradient of the regional flow
    double H = 0;    // thickness of the screened aquifer, m
    double ne = 0;   // porosity
    double cv = 0;   // volumetric heat capacity of the saturated aquifer, J/(m³·K)
    double cvw = 0;  // volumetric heat capacity of water, J/(m³·K)
};

// Complex discharge W = Qx - i·Qy (per unit width times thickness, m²/s) at z, with rate Q
// (m³/s) at both wells and the extraction well at ze.
std::complex<double> doublet_discharge(const Aquifer& a, double Q, std::complex<double> ze, std::complex<double> z);

// Closed forms for wells on one flow line, the extraction well a distance L upstream of the
// return well (derived from the potential above; see docs/doublet.md):
//   critical rate        Q_crit = pi·kf·j·H·L/2 (a streamline joins the wells above it);
//   recirculated share   f = (2/pi)·(atan(u) - u/rho), rho = Q/Q_crit, u = sqrt(rho - 1);
//   shortest travel time t = (ne/q0)·((2·a/ys)·atan(L/(2·ys)) - L), a = Q·L/(2·pi·q0·H),
//                        ys = sqrt(a - L²/4), along the axis between the wells.
double critical_rate_on_line(const Aquifer& a, double L);
double recirculated_share_on_line(const Aquifer& a, double Q, double L);
double travel_time_on_line(const Aquifer& a, double Q, double L);  // s; infinite at or below Q_crit

// One streamline from the return well, launched at angle theta (radians from +x).
struct Streamline {
    bool captured = false;  // ends in the extraction well
    double time_s = 0.0;    // advective travel time to the end, s
};
Streamline trace_streamline(const Aquifer& a, double Q, std::complex<double> ze, double theta);

struct DoubletMonth {
    int month = 0;
    double rate = 0.0;                   // m³/s at each well
    bool breakthrough = false;           // a streamline leads from the return to the extraction well
    double share = 0.0;                  // recirculated share of the extracted water
    std::optional<double> travel_days;   // shortest advective travel time
    std::optional<double> thermal_days;  // that time times the retardation cv/(ne·cvw)
    double change_upper_K = 0.0;         // share times the change of the returned water (upper bound)
    // The change at steady recirculation when the heat pump imposes its spread on the water it
    // extracts: share·change / (1 − share); infinite where all extracted water is returned water.
    double change_feedback_K = 0.0;
};

// The change at the extraction well at steady recirculation under heat-pump feedback: the
// returned water is the extracted water plus the spread dT, so T_e − T0 = f·(T_e + dT − T0),
// T_e − T0 = f·dT/(1 − f) (a mixing balance of the extracted water); infinite for f = 1.
double feedback_change(double share, double dT);

// Recirculation at one rate: breakthrough, share and shortest travel time (s).
struct Recirculation {
    bool breakthrough = false;
    double share = 0.0;
    std::optional<double> time_s;
};
Recirculation recirculation(const Aquifer& a, double Q, std::complex<double> ze);

// The smallest rate with breakthrough, found by bisection on the traced breakthrough (m³/s);
// 0 where every rate breaks through (the extraction well downstream).
double critical_rate_traced(const Aquifer& a, std::complex<double> ze);

struct DoubletResult {
    double distance_m = 0.0;
    double critical_rate = 0.0;  // m³/s
    std::vector<DoubletMonth> months;
};

// Every month: rates QB[m] (m³/s) and changes TEB[m] (K) of the returned water.
DoubletResult analyse_doublet(const Aquifer& a, std::complex<double> ze, const std::vector<double>& QB,
                              const std::vector<double>& TEB);

// The report's section on the well pair: method, critical rate, the monthly table with the months
// named. Plain ASCII HTML in the page's language.
std::string doublet_section(const DoubletResult& d, std::complex<double> ze,
                            texts::Language lang = texts::Language::en);

}  // namespace permit
