#include "run/result_writer.hpp"

#include <cstdio>
#include <vector>

#include "core/log.hpp"
#include "model/plan_view.hpp"
#include "numerics/output_grid.hpp"

namespace {

// The xz matrix of step row s: one row per layer index 0..nz, top row first.
void write_section(Gw& gw, const OutputGrid& grid, int s) {
    for (int k = 0; k <= gw.nz; ++k) {
        std::fprintf(gw.result, "\n");
        double x = grid.x_first;
        for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx)
            std::fprintf(gw.result, "%7.2lf ", section_value(gw, x, k, s));
    }
}

// The filter-layer means along x, one row per month in time order.
void write_monthly_means(Gw& gw, const OutputGrid& grid) {
    for (int m = 1; m <= gw.mon; ++m) {
        std::fprintf(gw.result, "\n");
        double x = grid.x_first;
        for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx)
            std::fprintf(gw.result, "%7.2lf ", monthly_mean_value(gw, x, m));
    }
}

void write_x_vector(Gw& gw, const OutputGrid& grid) {
    std::fprintf(gw.result, "\n");
    double x = grid.x_first;
    for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) std::fprintf(gw.result, "%7.1lf ", x);
}

}  // namespace

void write_row_1(Gw& gw, const double* values, int n) {
    std::fprintf(gw.result, "\n");
    for (int i = 0; i < n; ++i) std::fprintf(gw.result, "%7.1lf ", values[i]);
}

void write_row_2(Gw& gw, const double* values, int n) {
    std::fprintf(gw.result, "\n");
    for (int i = 0; i < n; ++i) std::fprintf(gw.result, "%7.2lf ", values[i]);
}

// The plan-view block: the ellipse axes (also in the log), the widest anomaly and the
// capture width across the flow, the hydraulic half-width row and, for every month, the
// half-width rows of the warm and of the cold anomaly.
int write_plan_view_block(Gw& gw, const OutputGrid& grid) {
    // The axes first: the warnings of their root finder and lateral run reach the log before
    // the axes entry.
    const EllipseAxes axes = ellipse_axes(gw, grid);
    if (axes.integrator_budget_spent) return 1;
    log_entry(gw, "\n4 Hauptachsen der Ausbreitungsellipse LX = %lf   LY = %lf  ", axes.LX, axes.LY);
    std::fprintf(gw.result, "\n %f    Max Breite der Temp.anomalie in Y Richtung", axes.LY);
    std::fprintf(gw.result, "\n %f    Max hydraulische Breite bei Qmax in Y Richtung", gw.Bmax);

    const std::vector<double> hydraulic = hydraulic_halfwidths(gw, grid);
    write_row_1(gw, hydraulic.data(), grid.x_count);

    std::vector<double> warm, cold;
    for (int m = 1; m <= gw.mon; ++m) {
        monthly_halfwidths(gw, grid, axes, m, warm, cold);
        write_row_1(gw, warm.data(), grid.x_count);
        write_row_1(gw, cold.data(), grid.x_count);
    }
    return 0;
}

int write_results(Gw& gw, int mode, int s, int m, int& count, double& first, double& last) {
    if (mode < 0 || mode > 5) return 0;
    const OutputGrid grid = make_output_grid(gw);
    switch (mode) {
        case 0:
            count = grid.x_count;
            first = grid.x_first;
            last = grid.x_last;
            break;
        case 1:
            write_x_vector(gw, grid);
            count = grid.x_count;
            break;
        case 2:
            write_section(gw, grid, s);
            break;
        case 3:
            write_monthly_means(gw, grid);
            break;
        case 4:
            store_monthly_means(gw, m);
            break;
        case 5:
            count = grid.x_count;
            return write_plan_view_block(gw, grid);
    }
    return 0;
}
