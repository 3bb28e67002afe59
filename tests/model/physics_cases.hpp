#pragma once
// Physics checks of the conduction forms against closed-form solutions: the damped seasonal
// wave in a homogeneous half-space, and the Lauwerier solution for hot water in an aquifer
// that loses heat to the ground above and below. Shared by the model's tests (coarse cases)
// and by varn-validate (the fine cases and figures of docs/validation.md).
//
// The cases build the run record directly, as a parameter file read with --site-values=input
// would give it, and run the model's set-up and transport steps through the library.
#include <memory>
#include <vector>

#include "core/gw.hpp"

namespace physics {

// A homogeneous site: one conductivity and one volumetric heat capacity for every zone and for
// water and solid alike, so that the model's coefficients (conductivity over heat capacity)
// describe an exact heat balance and the closed-form solutions apply unchanged.
struct Site {
    Conduction mode = Conduction::specified;
    double gdz = 1.0;            // layer thickness, m
    int step = 3;                // calculation steps per month
    int year = 3;                // spin-up years; the transport runs year + 1 years
    int nc_y = 1;                // length of the column grid in years of water travel
    double A = 4.0;              // unsaturated zone, m
    double H = 4.0;              // aquifer (filter section of a fully penetrating well), m
    double nst = 14.0;           // ground below the aquifer, m
    int bcst = 1;                // 1: the lowest layer exchanges heat with the mean surface temperature
    double lambda = 2.0;         // conductivity, W/(m·K)
    double C = 2.5e6;            // volumetric heat capacity, J/(m³·K)
    double ne = 0.2;             // porosity
    double kf = 1e-3, j = 1e-3;  // regional flow: Darcy flux kf·j, m/s
    double qb = 0.0;             // constant rate of the well, m³/s (0: no well)
    double teb = 0.0;            // constant temperature change of the returned water, K
    double t_bc[12] = {};        // monthly surface temperature, °C
    double accur = 0.001;        // integrator accuracy
    // Materials of their own (0: the site's one conductivity and heat capacity).
    double cvs = 0, cvw = 0;                    // J/(m³·K)
    double lamb_A = 0, lamb_H = 0, lamb_W = 0;  // W/(m·K)
    double alfa = 0.0;                          // spreading angle of the plume, rad (0: no sideways loss)
};

// The bundled example's materials: solid 2.0e6 and water 4.18e6 J/(m³·K), conductivities 0.5
// (unsaturated), 2.5 (solid) and 0.6 (water) W/(m·K), porosity 0.2.
void example_materials(Site& s);

// Diffusivity of the site, m²/s.
inline double diffusivity(const Site& s) { return s.lambda / s.C; }

// The seasonal wave of the surface: T_BC = mean + amplitude·cos(2π(m − 0.5)/12).
void sinusoidal_surface(Site& s, double mean, double amplitude);
// One surface temperature all year.
void constant_surface(Site& s, double t);

// A record built from the site with the model's set-up (counts, arrays, coefficients, the
// undisturbed ground temperature and, when columns is true, the column geometry). The log is
// not opened. Returns nullptr when a set-up step fails.
std::unique_ptr<Gw> build(const Site& s, bool columns);

// ---- Damped seasonal wave -------------------------------------------------------------

// Damping depth of the annual wave, sqrt(2κ/ω) (m) (Carslaw & Jaeger 1959, sec. 2.6).
double damping_depth(double kappa);

// Amplitude ratio and lag of the annual harmonic of layer k against the surface, for the
// layers of the recorded year of the pre-run (temp_ground). Depth of layer k is layer_depth:
// k·Gdz in the established form, the layer's centre in the consistent one; the surface at 0.
// The lag is unwrapped downward.
struct WavePoint {
    double z = 0.0;          // m
    double amplitude = 0.0;  // model, ratio to the surface
    double lag = 0.0;        // model, rad
};
std::vector<WavePoint> wave_response(const Gw& gw);

// The worst deviation from exp(−z/d) (relative) and z/d (rad) over the layers with
// z_lo ≤ z ≤ z_hi.
struct WaveError {
    double amplitude = 0.0;  // largest |model / exact − 1|
    double lag = 0.0;        // largest |model − exact|, rad
};
WaveError wave_error(const std::vector<WavePoint>& points, double d, double z_lo, double z_hi);

// Amplitude ratio of the annual wave at depth z (m) below a surface layer of thickness a
// (conductivity lam1, heat capacity c1) over a half-space (lam2, c2), temperature and heat flux
// λ·∂T/∂z continuous at z = a. Source: the periodic solution T = Re(θ(z)·exp(iωt)) of the heat
// equation in each layer (Carslaw & Jaeger 1959, sec. 2.6), θ = p·exp(k1·z) + q·exp(−k1·z)
// above and r·exp(−k2·(z − a)) below, k = √(iω·C/λ); θ(0) = 1 and the two interface conditions
// make a 3×3 complex linear system for p, q, r.
double two_layer_amplitude(double z, double a, double lam1, double c1, double lam2, double c2);

// The model's amplitude ratio at depth z, interpolated linearly between the two nearest layers.
double amplitude_at(const std::vector<WavePoint>& points, double z);

// ---- Transport runs -------------------------------------------------------------------

// Runs the transport of the record for year + 1 years as the driver does. Returns the 1 K
// extent of the final year (the largest over its month ends, filter-layer mean when mean is
// true, otherwise the largest deviation of any filter layer); the field is left as it stands
// at the end.
double run_transport(Gw& gw, bool mean);

// ---- Lauwerier ------------------------------------------------------------------------

// Lauwerier (1955), Appl. Sci. Res. A5, 145-150: hot water enters an aquifer of thickness b
// at x = 0 from time 0 with Darcy flux q; the aquifer has no conduction along the flow and a
// uniform temperature over its thickness, and loses heat to two semi-infinite confining
// layers (conductivity lambda_c, heat capacity C_c). C_a is the aquifer's bulk and C_w the
// water's heat capacity. Returns ΔT/ΔT0 at x and time t:
//   erfc( sqrt(λc·Cc)·x / (Cw·q·b·sqrt(t − τ)) ) for t > τ = Ca·x/(Cw·q), else 0.
double lauwerier(double x, double t, double q, double b, double lambda_c, double C_c, double C_a, double C_w);

// The depth-averaged aquifer temperature change along the flow at the end of a run, against
// the Lauwerier solution of the site, for the downstream columns.
struct Profile {
    std::vector<double> x;      // column centres, m
    std::vector<double> model;  // ΔT/ΔT0 of the model
    std::vector<double> exact;  // ΔT/ΔT0 of the Lauwerier solution
};
Profile lauwerier_profile(const Gw& gw, const Site& s);

// Interpolated value of a profile's series at x (linear; 0 beyond its ends).
double at(const std::vector<double>& xs, const std::vector<double>& ys, double x);

// Where a series first falls below a level, interpolated (m); the last x when it never does.
double reach(const std::vector<double>& xs, const std::vector<double>& ys, double level);

}  // namespace physics
