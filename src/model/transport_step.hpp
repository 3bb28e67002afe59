#pragma once
// One calculation step of the transport: remap, well, advective shift, conduction in the
// vertical section, lateral loss downstream.
#include <memory>
#include <vector>

#include "core/aligned_vector.hpp"
#include "core/thread_team.hpp"
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/conduction_consistent.hpp"
#include "model/heat_budget.hpp"
#include "model/section_rhs.hpp"
#include "model/setup_check.hpp"
#include "numerics/heun.hpp"

// Working storage of the transport, allocated once per run so that the step loop never allocates.
struct TransportWork {
    // One-based temperatures: section_slot's layout for the established conduction form, nz·ncol
    // cells column by column for the consistent one.
    AlignedVector state_vec;
    HeunScratch heun;
    double dt_step = 0;  // length of a calculation step, s
    double dt_ref = 0;   // min(dt_step, DT_MAX), s: scales the integrator's first and smallest step

    // Conduction factors in the state's layout, entry section_slot(c, k):
    // hx: for the face between columns c-1 and c in layer k (c = 1..ncol+1, k = 1..nz),
    //     H(D(c-1,k), D(c,k)) (fixed for the run).
    // gx: the same divided by w, the pair's summed width in the current step (refreshed by
    //     section_factors for the faces whose width changed). Slot j's western face is gx[j],
    //     its eastern one gx[j+1]. NaN where a face is closed and on the outer faces of the
    //     border columns: no term reads those but the contiguous pass, which makes those cells NaN.
    // gz: for the face between layers k-1 and k in column c (c = 1..ncol, k = 1..nz+1),
    //     H(D(c,k-1), D(c,k)) / (dz[k-1] + dz[k]) (fixed for the run). Slot j's upper face is
    //     gz[j], its lower one gz[j+ncol+2]; NaN in the border columns.
    // pair_width: entry c-1 is the w that face c's entries of gx were divided by.
    // x_open: entry c-1 is 1 when face c exchanges heat sideways (w > 0.01 m) in this step.
    std::vector<double> hx, pair_width;
    AlignedVector gx, gz;
    std::vector<unsigned char> x_open;
    // The contiguous pass runs four cells per instruction (AVX) where the processor can; the
    // bits are the same either way, and tests switch it off to compare.
    bool wide_vectors = false;
    // Factors of the consistent conduction form; sized only when that form is chosen.
    ConsistentWork consistent;
    // The heat budget, kept only when asked for (budget.on before the first step).
    HeatBudget budget;
    // What the established form's held well columns make, kept in every run.
    WellColumnTally well_columns;

    // The threads that share the section's passes, the shift and the lateral loss (none for a
    // run on one thread), and the fewest cells a thread is given: a smaller share costs more to
    // hand over than it saves. Every cell is computed as on one thread, so the bits are the same
    // for any number of threads; tests lower the share to cut even small sections.
    std::unique_ptr<ThreadTeam> team;
    long long min_share = kMinThreadShare;
    static constexpr long long kMinThreadShare = 4096;

    // How many parts a job of `cells` cells is cut into: 1 without a team.
    int parts_for(long long cells) const;
};

// Sizes the work storage for the grid of gw, fixes dt_step and dt_ref and the vertical
// conduction factors, and starts the threads that opt.threads asks for (0: one per processor
// available) where the section is large enough to share. A storage fault when the storage
// cannot be had.
SetupCheck prepare_transport(const CheckedInputs& in, const Model& model, int threads, TransportWork& work);

// Refreshes the sideways factors for the widths of step run.istep; called before every
// conduction of a step.
void section_factors(const Model& model, const RunState& run, TransportWork& work);

// Right-hand side of the conduction in the section: dydt at every slot of the state y
// (section_slot's layout; -0 at the border slots), bit for bit rhs_section_reference, from the
// factors of the step in work and in vector passes (model/section_bulk). Sets row 0 of temp_xz
// to the surface temperature in force. Needs section_factors for the current step.
void rhs_section(const Model& model, RunState& run, const TransportWork& work, double t, const double* y, double* dydt);
// The same, and pred[j] = h·dydt[j] + y[j] for every cell: the integrator's predictor, formed
// while the slopes are at hand instead of in a pass of its own.
void rhs_section_predict(const Model& model, RunState& run, const TransportWork& work, double t, const double* y,
                         double* dydt, double h, double* pred);
// The integrator's corrector with the slopes at y_trial, formed where they are computed: writes
// corr's corrected state from start and the start slopes k1 into y_new and returns the largest
// scaled error term, bit for bit what rhs_section followed by the corrector pass gives.
double rhs_section_correct(const Model& model, RunState& run, const TransportWork& work, double t,
                           const double* y_trial, const double* k1, const double* start, const HeunCorrector& corr,
                           double* y_new);

// The established form's conduction over one calculation step: integrates the temperatures
// state (section_slot's layout, the surface temperature in force in row 0) over the step with the run's accuracy and first and smallest
// steps. Needs section_factors for the current step.
HeunOutcome conduct_section(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                            double* state);

// The pieces of a calculation step of month im, in the order transport_step runs them:
// the well puts its water into the two columns next to it (when it pumps), the water's
// share of the heat moves one column on, and downstream of the well the plume loses heat
// sideways (at step run.istep).
// In the consistent form the well's water enters the columns next to it by the shift, as any
// other water enters a column, so the well brings exactly the heat its water carries.
// The shift and the lateral loss share their filter layers among the team of `work`, if given.
void well_columns(const CheckedInputs& in, const Model& model, RunState& run, int im);
void advective_shift(const CheckedInputs& in, const Model& model, RunState& run, int im,
                     const TransportWork* work = nullptr);
void lateral_loss(const CheckedInputs& in, const Model& model, RunState& run, const TransportWork* work = nullptr);

// Conduction of the field temp_xz over one calculation step in each form, the field copied into
// the state vector and back (the surface temperature in force above it); budget, when given,
// watches the surface and bottom fluxes. The field is left as it was when the integrator spent
// its trial budget.
HeunOutcome conduct_field_established(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                                      HeatBudget* budget);
HeunOutcome conduct_field_consistent(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                                     HeatBudget* budget);

// What a calculation step found: whether its conduction completed, and how many of the
// integrator's steps needed less than its smallest step (each a warning in the log).
struct StepOutcome {
    bool completed = true;  // false: the conduction spent the integrator's trial budget
    int solver_warnings = 0;
    explicit operator bool() const { return completed; }
};

// Runs one calculation step of month im (counts run.istep up first). Not completed when the
// conduction spent the integrator's trial budget (the step is then left unfinished).
StepOutcome transport_step(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work, int im);

// True when every temperature of the section (columns 1..ncol, layers 0..nz+1) is a finite
// number. Conduction that the integrator cannot hold stable (for example a tiny heat capacity
// with a smallest step that accepts every step) grows without bound and then turns undefined.
bool temperatures_finite(const Model& model, const RunState& run);
