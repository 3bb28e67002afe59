// The conduction right-hand side (the vector passes and the plain reference), one integration
// interval and one calculation step on a realistic section: twelve months of eleven steps, a five-year column grid (660 columns) and
// 0.9 m layers (20 layers); and a triad over vectors that fit the L2 cache, to relate the
// right-hand side's data rate to what the cache delivers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/constants.hpp"
#include "core/gw.hpp"
#include "model/build_model.hpp"
#include "model/model_grid.hpp"
#include "model/section_rhs.hpp"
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
    // layer: the layer thickness Gdz in m (0.9 m gives 20 layers, 0.53 m 33).
    explicit Model(double layer = 0.9) {
        realistic_site(gw);
        gw.Gdz = layer;
        gw.log = std::fopen("/dev/null", "w");
        if (!build_model(gw).ok() || !prepare_transport(gw, work).ok()) std::abort();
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
    const auto slots = static_cast<std::size_t>(section_slots(gw.ncol, gw.nz)) + 1;
    AlignedVector y(slots), dydt(slots);
    for (int k = 0; k <= gw.nz + 1; ++k)
        for (int c = 0; c <= gw.ncol + 1; ++c)
            y[static_cast<std::size_t>(section_slot(gw.ncol, c, k))] = gw.temp_xz(c, k) + 0.01 * (c % 7);
    for (auto _ : state) {
        rhs_section(gw, m.work, 0.0, y.data(), dydt.data());
        benchmark::DoNotOptimize(dydt.data());
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = n;
    state.SetItemsProcessed(state.iterations() * n);
    // Distinct data per cell: the state, the sideways and vertical factors and the derivative.
    state.SetBytesProcessed(state.iterations() * n * 4 * static_cast<long long>(sizeof(double)));
}
BENCHMARK(BM_rhs_section);

// The same right-hand side in its plain term-by-term form (model/section_rhs): what the vector
// passes gain over the formula as written.
void BM_rhs_section_reference(benchmark::State& state) {
    Model m;
    Gw& gw = m.gw;
    gw.istep = 1;
    const int n = gw.nz * gw.ncol;
    const auto slots = static_cast<std::size_t>(section_slots(gw.ncol, gw.nz)) + 1;
    AlignedVector y(slots), dydt(slots);
    for (int k = 0; k <= gw.nz + 1; ++k)
        for (int c = 0; c <= gw.ncol + 1; ++c)
            y[static_cast<std::size_t>(section_slot(gw.ncol, c, k))] = gw.temp_xz(c, k) + 0.01 * (c % 7);
    for (auto _ : state) {
        rhs_section_reference(gw, y.data(), dydt.data());
        benchmark::DoNotOptimize(dydt.data());
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_rhs_section_reference);

// One conduction interval of a calculation step (the length of a step, the run's accuracy and
// first and smallest steps), from the field after the first step of the year. Items are cell
// evaluations of the right-hand side, so items per second compare with BM_rhs_section.
void BM_heun_interval(benchmark::State& state) {
    Model m(static_cast<double>(state.range(0)) / 1000.0);
    Gw& gw = m.gw;
    gw.istep = 0;
    gw.T_BC_now = gw.T_BC[1];
    transport_step(gw, m.work, 1);  // a field with the well's water in it
    section_factors(gw, m.work);
    const int n = gw.nz * gw.ncol;
    // The field with the surface temperature in force above it, as the step hands it over.
    AlignedVector start(static_cast<std::size_t>(section_slots(gw.ncol, gw.nz)) + 1), y(start.size());
    for (int k = 0; k <= gw.nz + 1; ++k)
        for (int c = 0; c <= gw.ncol + 1; ++c)
            start[static_cast<std::size_t>(section_slot(gw.ncol, c, k))] = k == 0 ? gw.T_BC_now : gw.temp_xz(c, k);
    HeunOutcome outcome;
    for (auto _ : state) {
        y = start;
        outcome = conduct_section(gw, m.work, y.data());
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["cells"] = n;
    state.counters["nz"] = gw.nz;
    state.counters["steps"] = static_cast<double>(outcome.steps);
    state.counters["trials"] = static_cast<double>(outcome.trials);
    // Two evaluations of the right-hand side per accepted step (the start state, whose
    // evaluation also forms the first predictor, and the corrector's), one more per halving.
    const long evaluations = outcome.steps + outcome.trials;
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) * evaluations * n);
}
BENCHMARK(BM_heun_interval)->Arg(900)->Arg(530)->Unit(benchmark::kMicrosecond);

// a = b + s·c over three vectors of 40000 doubles (960 kB together, inside the L2 cache):
// bytes per second of the data the loop reads and writes.
void BM_triad_l2(benchmark::State& state) {
    const std::size_t n = 40000;
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    const double s = 0.5;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                            static_cast<long long>(3 * n * sizeof(double)));
}
BENCHMARK(BM_triad_l2);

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
