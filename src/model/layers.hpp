#pragma once
// The layers of the section: the heat capacity of each, the depth of its node and the
// thicknesses of the zones the model gives them. Both conduction forms and the writers read them.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"

// Volumetric heat capacity of layer k (J/(m³·K)): the solid's in the unsaturated zone (its
// coefficient is lamb_A / cvs), the aquifer's bulk value in every saturated layer and in the
// row below the section.
inline double layer_capacity(const CheckedInputs& in, const Model& model, int k) {
    return k <= model.nzA - model.nzpu ? in.cvs : in.cv;
}

// Depth of layer k's node below the surface (m), k = 0..nz: k·Gdz as a running sum in the
// established form, where the surface row is a node one layer above the first; the centre of
// the layer in the consistent form, where the surface temperature acts on the top face of
// layer 1.
double layer_depth(const CheckedInputs& in, const Model& model, int k);

// Thicknesses the model gives the unsaturated zone, the saturated part above the filter, the
// filter section and the ground below (m), from its layers.
struct ModelZones {
    double unsaturated = 0, above_filter = 0, filter = 0, below = 0;
};
ModelZones model_zones(const Model& model);
