#pragma once
// The run's three records held together for the driver: the checked inputs, the model built
// from them and the run's state, beside the options the command line chose. A function names
// the records it reads (const&) and the one it changes (&); a Gw converts to each of them.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

struct Gw : CheckedInputs, Model, RunState {
    // What the command line chose; the defaults give the established run.
    RunOptions opt;
};

// An absolute temperature of the model (°C) as the run writes it: shifted by the offset of a
// measured groundwater temperature, untouched (bit for bit) without one.
inline double written_temperature(const Gw& gw, double t) {
    return gw.opt.groundwater_temperature_given ? t + gw.T_offset : t;
}
