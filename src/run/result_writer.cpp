#include "run/result_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/log.hpp"
#include "fields/fields_recorder.hpp"
#include "model/plan_view.hpp"
#include "numerics/interpolation.hpp"
#include "numerics/output_grid.hpp"

namespace {

// For the fields file: the undisturbed profile of step row s, and the grid points of month m
// that lie beyond the most downstream column (where the section holds 0.0, not a temperature).
void record_section_reference(Gw& gw, const OutputGrid& grid, int s, int m, FieldsRecorder& fields) {
    for (int k = 0; k <= gw.nz; ++k) fields.set_undisturbed(m, k, gw.temp_ground(s, k));
    double x = grid.x_first;
    for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) fields.set_outside(m, i, find_column(gw, x, s) >= gw.ncol);
}

// The xz matrix of step row s (month m): one row per layer index 0..nz, top row first.
void write_section(Gw& gw, const OutputGrid& grid, int s, int m, FieldsRecorder* fields) {
    for (int k = 0; k <= gw.nz; ++k) {
        std::fprintf(gw.result, "\n");
        double* kept = fields != nullptr ? fields->section_row(m, k) : nullptr;
        double x = grid.x_first;
        for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) {
            const double value = section_value(gw, x, k, s);
            std::fprintf(gw.result, "%7.2lf ", value);
            if (kept != nullptr) kept[i] = value;
        }
    }
    if (fields != nullptr) record_section_reference(gw, grid, s, m, *fields);
}

// The filter-layer means along x, one row per month in time order.
void write_monthly_means(Gw& gw, const OutputGrid& grid, FieldsRecorder* fields) {
    for (int m = 1; m <= gw.mon; ++m) {
        std::fprintf(gw.result, "\n");
        double* kept = fields != nullptr ? fields->aquifer_mean_row(m) : nullptr;
        double x = grid.x_first;
        for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) {
            const double value = monthly_mean_value(gw, x, m);
            std::fprintf(gw.result, "%7.2lf ", value);
            if (kept != nullptr) kept[i] = value;
        }
    }
}

void write_x_vector(Gw& gw, const OutputGrid& grid, FieldsRecorder* fields) {
    std::fprintf(gw.result, "\n");
    double x = grid.x_first;
    for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) {
        std::fprintf(gw.result, "%7.1lf ", x);
        if (fields != nullptr) fields->x.push_back(x);
    }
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
void write_plan_view_block(Gw& gw, const OutputGrid& grid, FieldsRecorder* fields) {
    // The axes first: the warnings of their root finder and lateral run reach the log before
    // the axes entry.
    const EllipseAxes axes = ellipse_axes(gw, grid);
    log_entry(gw, "\n4 Hauptachsen der Ausbreitungsellipse LX = %lf   LY = %lf  ", axes.LX, axes.LY);
    std::fprintf(gw.result, "\n %f    Max Breite der Temp.anomalie in Y Richtung", axes.LY);
    std::fprintf(gw.result, "\n %f    Max hydraulische Breite bei Qmax in Y Richtung", gw.Bmax);

    const std::vector<double> hydraulic = hydraulic_halfwidths(gw, grid);
    write_row_1(gw, hydraulic.data(), grid.x_count);
    if (fields != nullptr) {
        fields->ellipse_lx = axes.LX;
        fields->ellipse_ly = axes.LY;
        fields->capture_half_width.assign(hydraulic.begin(), hydraulic.begin() + grid.x_count);
    }

    std::vector<double> warm, cold;
    for (int m = 1; m <= gw.mon; ++m) {
        monthly_halfwidths(gw, grid, axes, m, warm, cold);
        write_row_1(gw, warm.data(), grid.x_count);
        write_row_1(gw, cold.data(), grid.x_count);
        if (fields != nullptr) {
            std::copy(warm.begin(), warm.begin() + grid.x_count, fields->warm_half_width_row(m));
            std::copy(cold.begin(), cold.begin() + grid.x_count, fields->cold_half_width_row(m));
        }
    }
}

void write_results(Gw& gw, int mode, int s, int m, int& count, double& first, double& last,
                   FieldsRecorder* fields) {
    if (mode < 0 || mode > 5) return;
    const OutputGrid grid = make_output_grid(gw);
    switch (mode) {
        case 0:
            count = grid.x_count;
            first = grid.x_first;
            last = grid.x_last;
            break;
        case 1:
            write_x_vector(gw, grid, fields);
            count = grid.x_count;
            break;
        case 2:
            write_section(gw, grid, s, m, fields);
            break;
        case 3:
            write_monthly_means(gw, grid, fields);
            break;
        case 4:
            store_monthly_means(gw, m);
            break;
        case 5:
            write_plan_view_block(gw, grid, fields);
            count = grid.x_count;
            break;
    }
}
