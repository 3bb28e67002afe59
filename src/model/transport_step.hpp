#pragma once
// One calculation step of the transport: remap, well, advective shift, conduction in the
// vertical section, lateral loss downstream.
#include <vector>

#include "core/aligned_vector.hpp"
#include "core/gw.hpp"
#include "model/conduction_consistent.hpp"
#include "numerics/heun.hpp"

// The state vector of the section's conduction holds every column with one slot above and
// one below it, which hold the surface temperature and the value below the section: they stay
// the same over a step (their slope is -0, which leaves any value as it is), and every cell
// finds its four neighbours in the vector. Slot of layer k (0..nz+1) of column c (1..ncol),
// one-based, and the number of slots.
inline long long section_slot(int nz, int c, int k) { return static_cast<long long>(c - 1) * (nz + 2) + 1 + k; }
inline long long section_slots(int nz, int ncol) { return static_cast<long long>(ncol) * (nz + 2); }

// Working storage of the transport, allocated once per run so that the step loop never allocates.
struct TransportWork {
    AlignedVector state_vec;  // one-based, nz·ncol temperatures, column by column
    HeunScratch heun;
    double dt_step = 0;  // length of a calculation step, s
    double dt_ref = 0;   // min(dt_step, DT_MAX), s: scales the integrator's first and smallest step

    // Conduction factors of the section, laid out column by column like the state vector.
    // hx: for every vertical face c = 1..ncol+1 (between columns c-1 and c) and layer k,
    //     H(D(c-1,k), D(c,k)) at entry (c-1)·nz + k-1 (fixed for the run).
    // gx: the same entries divided by w, the pair's summed width in the current step
    //     (refreshed by section_factors for the faces whose width changed); NaN where the
    //     face is closed, which no term reads but the contiguous pass.
    // pair_width: entry c-1 is the w that face c's entries of gx were divided by.
    // x_open: entry c-1 is 1 when face c exchanges heat sideways (w > 0.01 m) in this step.
    // gz: for every column c and horizontal face k = 1..nz+1 (between layers k-1 and k),
    //     H(D(c,k-1), D(c,k)) / (dz[k-1] + dz[k]) at entry (c-1)·(nz+1) + k-1 (fixed for the run).
    std::vector<double> hx, pair_width;
    AlignedVector gx;
    std::vector<unsigned char> x_open;
    std::vector<double> gz;
    // gz_cell: entry j (1..nz·ncol) is the gz entry of the face above cell j of the state, NaN
    // above the top cell of every column (the contiguous pass gets those cells wrong).
    AlignedVector gz_cell;
    // One column's slopes, for the pass that corrects instead of storing slopes.
    std::vector<double> column;
    // The contiguous pass runs four cells per instruction (AVX) where the processor can; the
    // bits are the same either way, and tests switch it off to compare.
    bool wide_vectors = false;
    // The section's borders as the field holds them when the step's conduction starts:
    // column 0 and column ncol+1 (entries 1..nz) and row nz+1 (entries 1..ncol).
    std::vector<double> west, east, bottom;
    // Factors of the consistent conduction form; sized only when that form is chosen.
    ConsistentWork consistent;
};

// Sizes the work storage for the grid of gw, fixes dt_step and dt_ref and the vertical
// conduction factors. Returns 0, or 1 after the storage entry in the log when
// the storage cannot be had.
int prepare_transport(Gw& gw, TransportWork& work);

// Refreshes the sideways factors for the widths of step gw.istep and copies the border
// values of the field; called before every conduction of a step.
void section_factors(const Gw& gw, TransportWork& work);

// Right-hand side of the conduction in the section: dydt[(c-1)·nz + k] for the temperatures
// y (one-based, column by column). Sets row 0 of temp_xz to the surface temperature in force.
// Needs section_factors for the current step.
void rhs_section(Gw& gw, const TransportWork& work, double t, const double* y, double* dydt);
// The same, and pred[j] = h·dydt[j] + y[j] for every cell: the integrator's predictor, formed
// while the slopes are at hand instead of in a pass of its own.
void rhs_section_predict(Gw& gw, const TransportWork& work, double t, const double* y, double* dydt, double h,
                         double* pred);
// The integrator's corrector with the slopes at y_trial, formed where they are computed: writes
// corr's corrected state from start and the start slopes k1 into y_new and returns the largest
// scaled error term, bit for bit what rhs_section followed by the corrector pass gives.
double rhs_section_correct(Gw& gw, TransportWork& work, double t, const double* y_trial, const double* k1,
                           const double* start, const HeunCorrector& corr, double* y_new);

// The established form's conduction over one calculation step: integrates the temperatures
// state (rhs_section's layout) over the step with the run's accuracy and first and smallest
// steps. Needs section_factors for the current step.
HeunOutcome conduct_section(Gw& gw, TransportWork& work, double* state);

// The pieces of a calculation step of month im, in the order transport_step runs them:
// the well puts its water into the two columns next to it (when it pumps), the water's
// share of the heat moves one column on, and downstream of the well the plume loses heat
// sideways (at step gw.istep).
void well_columns(Gw& gw, int im);
void advective_shift(Gw& gw, int im);
void lateral_loss(Gw& gw);

// Runs one calculation step of month im (counts gw.istep up first). Returns false when the
// conduction spent the integrator's trial budget (the step is then left unfinished).
bool transport_step(Gw& gw, TransportWork& work, int im);

// True when every temperature of the section (columns 1..ncol, layers 0..nz+1) is a finite
// number. Conduction that the integrator cannot hold stable (for example a tiny heat capacity
// with a smallest step that accepts every step) grows without bound and then turns undefined.
bool temperatures_finite(const Gw& gw);
