// The conduction right-hand side and one calculation step on a realistic section: twelve
// months of eleven steps, a five-year column grid (660 columns) and 0.9 m layers (20 layers).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/constants.hpp"
#include "core/gw.hpp"
#include "model/build_model.hpp"
#include "model/model_grid.hpp"
#include "model/transport_step.hpp"
#include "model/model_fixture.hpp"

namespace {

// A fully penetrating well that heats in winter and idles in summer, in a sandy aquifer with
// 10 m of ground below the filter.
void realistic_site(Gw& gw) {
    modeltest::set_site(gw);
    gw.nst = 10.0;
    const double qb[12] = {1.2e-3, 1.2e-3, 8e-4, 4e-4, 0, 0, 0, 0, 4e-4, 8e-4, 1.0e-3, 1.2e-3};
    std::vector<double> teb(12);
    for (int m = 0; m < 12; ++m) teb[static_cast<std::size_t>(m)] = qb[m] > 0 ? -4.0 : 0.0;
    modeltest::set_series(gw, std::vector<double>(qb, qb + 12), teb, {1, 2, 6, 10, 14, 18, 20, 19, 15, 10, 5, 2});
    gw.step = 11;
    gw.nc_y = 5;
    gw.Gdz = 0.9;
}

// A built model with its transport storage; the log goes nowhere.
struct Model {
    Gw gw;
    TransportWork work;
    Model() {
        realistic_site(gw);
        gw.log = std::fopen("/dev/null", "w");
        if (build_model(gw) != 0 || prepare_transport(gw, work) != 0) std::abort();
    }
    ~Model() {
        if (gw.log != nullptr) std::fclose(gw.log);
    }
};

void BM_rhs_section(benchmark::State& state) {
    Model m;
    Gw& gw = m.gw;
    gw.istep = 1;
    section_factors(gw, m.work);
    const int n = gw.nz * gw.ncol;
    std::vector<double> y(static_cast<std::size_t>(n) + 1), dydt(static_cast<std::size_t>(n) + 1);
    for (int c = 1; c <= gw.ncol; ++c)
        for (int k = 1; k <= gw.nz; ++k) y[static_cast<std::size_t>((c - 1) * gw.nz + k)] = gw.temp_xz(c, k) + 0.01 * (c % 7);
    for (auto _ : state) {
        rhs_section(gw, m.work, 0.0, y.data(), dydt.data());
        benchmark::DoNotOptimize(dydt.data());
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_rhs_section);

void BM_transport_step(benchmark::State& state) {
    Model m;
    Gw& gw = m.gw;
    gw.istep = 0;
    int im = 1;
    for (auto _ : state) {
        if (gw.istep == gw.nstep_year) gw.istep = 0;
        im = gw.istep / gw.step + 1;
        gw.T_BC_now = gw.T_BC[static_cast<std::size_t>(im)];
        transport_step(gw, m.work, im);
    }
    state.counters["ncol"] = gw.ncol;
    state.counters["nz"] = gw.nz;
}
BENCHMARK(BM_transport_step)->Unit(benchmark::kMillisecond);

}  // namespace
