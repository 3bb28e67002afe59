#pragma once
// One calculation step of the transport: remap, well, advective shift, conduction in the
// vertical section, lateral loss downstream.
#include <vector>

#include "gw.hpp"
#include "numerics/heun.hpp"

// Working storage of the transport, allocated once per run so that the step loop never allocates.
struct TransportWork {
    std::vector<double> state_vec;  // one-based, nz·ncol temperatures, column by column
    HeunScratch heun;
    double dt_step = 0;  // length of a calculation step, s
    double dt_ref = 0;   // min(dt_step, DT_MAX), s: scales the integrator's first and smallest step
};

// Sizes the work storage for the grid of gw and fixes dt_step and dt_ref.
void prepare_transport(const Gw& gw, TransportWork& work);

// Runs one calculation step of month im (counts gw.istep up first).
void transport_step(Gw& gw, TransportWork& work, int im);
