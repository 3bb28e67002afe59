#pragma once
// The conduction of the established form in the vertical section, written as its formula: the
// plain form that the vector passes of the transport step (model/section_bulk, and the pass in
// model/transport_step) must reproduce bit for bit. Tests and benchmarks compare with it; the
// run itself never calls it.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// The state of the section's conduction is laid out like the field temp_xz: slot
// j = 1 + c + k·(ncol+2) holds (c, k) for c = 0..ncol+1 and k = 0..nz+1. The border slots (the
// surface row, the bottom row and the first and last column) hold what the conduction sees
// beyond the section; they stay the same over a step (their slope is -0, which leaves any value
// as it is), and every cell finds its four neighbours at j∓1 and j∓(ncol+2).
inline long long section_slot(int ncol, int c, int k) { return 1 + c + static_cast<long long>(k) * (ncol + 2); }
inline long long section_slots(int ncol, int nz) { return static_cast<long long>(ncol + 2) * (nz + 2); }

// dydt at every slot of the state y (section_slot's layout) for the widths of step run.istep:
// for each cell (c, k), c = 1..ncol, k = 1..nz, with D = diff_xz, T = y, the four terms
//
//   west  = H(D(c-1,k), D(c,k)) / w(c-1) · (T(c-1,k) − T(c,k))
//   east  = H(D(c,k), D(c+1,k)) / w(c)   · (T(c+1,k) − T(c,k))
//   upper = H(D(c,k-1), D(c,k)) / (dz(k-1) + dz(k)) · (T(c,k-1) − T(c,k))
//   lower = H(D(c,k), D(c,k+1)) / (dz(k) + dz(k+1)) · (T(c,k+1) − T(c,k))
//
// summed in that order, where H(a, b) = 4ab/(a+b) (0 when both are 0; harmonic faces, see
// harmonic2) and w(c) = |dx(c)| + |dx(c+1)| is the summed width of the pair of columns c and
// c+1 in this step. A pair of a centimetre or less exchanges nothing sideways: its term is left
// out. The border slots get -0.
void rhs_section_reference(const Model& model, const RunState& run, const double* y, double* dydt);
