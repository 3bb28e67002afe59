#include "model/layers.hpp"

#include <cstddef>

double layer_depth(const Gw& gw, int k) {
    double z = 0.0;
    if (gw.opt.conduction != Conduction::consistent) {
        for (int i = 0; i < k; ++i) z = z + gw.Gdz;
        return z;
    }
    for (int i = 1; i < k; ++i) z += gw.dz[static_cast<std::size_t>(i)];
    return k == 0 ? 0.0 : z + 0.5 * gw.dz[static_cast<std::size_t>(k)];
}

ModelZones model_zones(const Gw& gw) {
    ModelZones z;
    const auto sum = [&gw](int from, int to) {
        double t = 0.0;
        for (int k = from; k <= to; ++k) t += gw.dz[static_cast<std::size_t>(k)];
        return t;
    };
    z.unsaturated = sum(1, gw.nzA - gw.nzpu);
    z.above_filter = sum(gw.nzA - gw.nzpu + 1, gw.nzA);
    z.filter = sum(gw.nzA + 1, gw.nzA + gw.nzH);
    z.below = sum(gw.nzA + gw.nzH + 1, gw.nz);
    return z;
}
