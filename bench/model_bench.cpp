// The conduction right-hand side and one calculation step on a realistic section: twelve
// months of eleven steps, a five-year column grid (660 columns) and 0.9 m layers (20 layers).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "constants.hpp"
#include "gw.hpp"
#include "model/model_grid.hpp"
#include "model/transport_step.hpp"
#include "numerics/scalar.hpp"

namespace {

// A fully penetrating well that heats in winter and idles in summer, in a sandy aquifer.
void realistic_site(Gw& gw) {
    gw.ACCUR = 0.001;
    gw.DT_INIT = 0.1;
    gw.DT_MIN = 0.0001;
    gw.DT_MAX = 86400;
    gw.ne = 0.2;
    gw.cvs = 2.0e6;
    gw.cvw = 4.18e6;
    gw.cv = gw.ne * gw.cvw + (1 - gw.ne) * gw.cvs;
    gw.lamb_A = 0.5;
    gw.lamb_H = 2.5;
    gw.lamb_W = 0.6;
    gw.alfa = (varn::kPi * 1.0) / 180;
    gw.H = 4.2;
    gw.A = 3.4;
    gw.kf = 0.00082;
    gw.j = 0.0037;
    gw.nst = 10.0;
    gw.VBY = 1;
    gw.year = 1;
    gw.mon = 12;
    gw.step = 11;
    gw.nc_y = 5;
    gw.Gdz = 0.9;
    const double qb[12] = {1.2e-3, 1.2e-3, 8e-4, 4e-4, 0, 0, 0, 0, 4e-4, 8e-4, 1.0e-3, 1.2e-3};
    const double tbc[12] = {1, 2, 6, 10, 14, 18, 20, 19, 15, 10, 5, 2};
    gw.QB.assign(13, 0.0);
    gw.TEB.assign(13, 0.0);
    gw.T_BC.assign(13, 0.0);
    double qmax = 0.0;
    for (int m = 1; m <= 12; ++m) {
        gw.QB[m] = qb[m - 1];
        gw.TEB[m] = qb[m - 1] > 0 ? -4.0 : 0.0;
        gw.T_BC[m] = tbc[m - 1];
        qmax = max2(qmax, gw.QB[m]);
    }
    gw.QB[0] = gw.QB[12];
    gw.TEB[0] = gw.TEB[12];
    gw.T_BC[0] = gw.T_BC[12];
    gw.QBmean = vec_mean(12, gw.QB.data());
    gw.T_BCm = vec_mean(12, gw.T_BC.data());
    gw.T_BC_now = gw.T_BCm;
    gw.Bmean = ((gw.QBmean / gw.kf) / gw.H) / gw.j;
    gw.Bmax = qmax / (gw.kf * (gw.j * gw.H));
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
