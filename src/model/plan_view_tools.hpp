#pragma once
// Tools of the plan-view evaluation: scans for stretches of a profile above or below a
// reference, the half-width of the zone of well water, and lateral conduction across the flow.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/model_notes.hpp"

// The interval arrays of the plan view hold slots 0..kMaxIntervals and the scans fill them
// from slot 1, so a scan keeps at most this many stretches: the first ones found; later
// stretches are ignored.
inline constexpr int kMaxIntervals = 9;

// Stretches of v[1..n] (points x0 + (i-1)·Gdx) above ref + thr: fills starts[1..k] and
// ends[1..k] and returns k. At most kMaxIntervals are kept.
int intervals_above(const CheckedInputs& in, int n, double x0, const double* v, double* starts, double* ends,
                    double thr, double ref);
// The same for stretches below ref - thr.
int intervals_below(const CheckedInputs& in, int n, double x0, const double* v, double* starts, double* ends,
                    double thr, double ref);

// Half-width (m) at distance x downstream of the zone of water of a well of rate Q, found by
// false position between y1 and y2 to tol; -3.0 without a sign change, 3.0 without
// convergence (both with a plan-view fault in notes, when given).
double capture_halfwidth(const CheckedInputs& in, double x, double Q, double y1, double y2, double tol,
                         ModelNotes* notes = nullptr);

// Full width (m) of an anomaly of half-width W centred at x_mid with centre temperature Tc in
// an aquifer at Tm, after lateral conduction over the travel time to x_mid. Leaves ny_lat set.
// Sets *budget_spent (when given) if the conduction spent the integrator's trial budget, and
// adds the integrator's warnings to notes (when given).
double lateral_spread(const CheckedInputs& in, Model& model, double W, double x_mid, double Tc, double Tm,
                      bool* budget_spent = nullptr, ModelNotes* notes = nullptr);

// Conduction across the flow in the lateral profile y[1..ny_lat] (spacing Gdx): the
// aquifer's coefficient of column 1 divided by Gdx once; both ends keep their values.
void rhs_lateral(const CheckedInputs& in, const Model& model, double t, const double* y, double* dydt);
// The same for slots 1..m only (m <= ny_lat), as the front of the spreading heat needs them.
void rhs_lateral(const CheckedInputs& in, const Model& model, double t, const double* y, double* dydt, int m);
