#include "model/build_model.hpp"

#include "model/column_geometry.hpp"
#include "model/ground_temperature.hpp"
#include "model/model_grid.hpp"

ModelBuild build_model(Gw& gw) {
    ModelBuild b;
    if (!(b.check = grid_counts(gw)).ok()) return b;
    b.check = layer_counts(gw);
    b.layers_counted = b.check.fault != SetupFault::storage;
    if (!b.check.ok()) return b;
    if (!(b.check = allocate_model(gw, physical_memory_bytes())).ok()) return b;
    b.allocated = true;
    fill_coefficients(gw);
    if (!ground_temperature(gw, &b.notes)) {
        b.check = {SetupFault::integrator_budget};
        return b;
    }
    b.check = column_geometry(gw);
    return b;
}
