#include "model/layers.hpp"

#include <cstddef>

double layer_depth(const CheckedInputs& in, const Model& model, const RunOptions& opt, int k) {
    double z = 0.0;
    if (opt.conduction != Conduction::consistent) {
        for (int i = 0; i < k; ++i) z = z + in.Gdz;
        return z;
    }
    for (int i = 1; i < k; ++i) z += model.dz[static_cast<std::size_t>(i)];
    return k == 0 ? 0.0 : z + 0.5 * model.dz[static_cast<std::size_t>(k)];
}

ModelZones model_zones(const Model& model) {
    ModelZones z;
    const auto sum = [&](int from, int to) {
        double t = 0.0;
        for (int k = from; k <= to; ++k) t += model.dz[static_cast<std::size_t>(k)];
        return t;
    };
    z.unsaturated = sum(1, model.nzA - model.nzpu);
    z.above_filter = sum(model.nzA - model.nzpu + 1, model.nzA);
    z.filter = sum(model.nzA + 1, model.nzA + model.nzH);
    z.below = sum(model.nzA + model.nzH + 1, model.nz);
    return z;
}
