/*
 * Takes node depths from the model's conduction form, and zone thicknesses by summing dz over four
 * consecutive layer ranges.
 */
#include "model/layers.hpp"

#include "model/conduction_form.hpp"

double layer_depth(const CheckedInputs& in, const Model& model, int k) {
    return conduction_of(model).layer_depth(in, model, k);
}

ModelZones model_zones(const Model& model) {
    ModelZones z;
    const auto sum = [&](int from, int to) {
        double t = 0.0;
        for (int k = from; k <= to; ++k) t += model.dz[static_cast<std::size_t>(k)];
        return t;
    };
    z.unsaturated = sum(1, model.nzA - model.nzpu);
    // With nzA = 5 and nzpu = 2 this sums layers 4 and 5; nzpu = 0 leaves the range empty, giving
    // 0.
    z.above_filter = sum(model.nzA - model.nzpu + 1, model.nzA);
    z.filter = sum(model.nzA + 1, model.nzA + model.nzH);
    z.below = sum(model.nzA + model.nzH + 1, model.nz);
    return z;
}
