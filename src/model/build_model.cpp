/*
 * Runs the set-up stages in a fixed order, later ones using what earlier ones put into the model,
 * and returns at the first fault with flags for how far it got.
 */
#include "model/build_model.hpp"

#include "model/column_geometry.hpp"
#include "model/conduction_form.hpp"
#include "model/ground_temperature.hpp"
#include "model/model_grid.hpp"

ModelBuild build_model(CheckedInputs& in, Model& model, RunState& run, const RunOptions& opt) {
    ModelBuild b;
    // The conduction form is chosen here, once; every later piece asks the model for it.
    model.conduction = &conduction_form(opt.conduction);
    if (!(b.check = grid_counts(in, model)).ok()) return b;
    b.check = layer_counts(in, model);
    // Set ahead of the return, since a fault other than storage still leaves the counts in place.
    b.layers_counted = b.check.fault != SetupFault::storage;
    if (!b.check.ok()) return b;
    if (!(b.check = allocate_model(in, model, run, physical_memory_bytes())).ok()) return b;
    b.allocated = true;
    fill_coefficients(in, model);
    if (!ground_temperature(in, model, run, &b.notes)) {
        b.check = {SetupFault::integrator_budget};
        return b;
    }
    b.check = column_geometry(in, model);
    return b;
}
