#include "run/result_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/log.hpp"
#include "core/output_format.hpp"
#include "fields/fields_recorder.hpp"
#include "model/column_remap.hpp"
#include "model/model_grid.hpp"
#include "model/output_grid.hpp"

using namespace output_format;

namespace {

// One data row of n values: a line break, then each value with the given format.
void write_row(Gw& gw, const char* value_format, const double* values, int n) {
    std::fprintf(gw.result, kRowBreak);
    for (int i = 0; i < n; ++i) std::fprintf(gw.result, value_format, values[i]);
}

// Positions and half-widths are written to a tenth of a metre.
void write_metre_row(Gw& gw, const std::vector<double>& values, int n) { write_row(gw, kValue1, values.data(), n); }

// An absolute temperature at x as the run writes it: with a measured groundwater temperature
// shifted by its offset (the model is linear in its boundary temperatures); a grid point beyond
// the most downstream column keeps its 0.0, which marks no water rather than a temperature.
double shown_temperature(const Gw& gw, double value, double x, int s) {
    if (!gw.opt.groundwater_temperature_given || find_column(gw, x, s) >= gw.ncol) return value;
    return written_temperature(gw, value);
}

// For the fields file: the undisturbed profile of step row s, and the grid points of month m
// that lie beyond the most downstream column (where the section holds 0.0, not a temperature).
void record_section_reference(Gw& gw, const OutputGrid& grid, int s, int m, FieldsRecorder& fields) {
    for (int k = 0; k <= gw.nz; ++k) fields.set_undisturbed(m, k, written_temperature(gw, gw.temp_ground(s, k)));
    double x = grid.x_first;
    for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) fields.set_outside(m, i, find_column(gw, x, s) >= gw.ncol);
}

void write_x_vector(Gw& gw, const OutputGrid& grid, FieldsRecorder* fields) {
    std::fprintf(gw.result, kRowBreak);
    double x = grid.x_first;
    for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) {
        std::fprintf(gw.result, kValue1, x);
        if (fields != nullptr) fields->x.push_back(x);
    }
}

// The z vector: the depth of every layer index 0..nz (a running sum of Gdz in the established
// form, the layer centres in the consistent one).
void write_z_vector(Gw& gw, FieldsRecorder* fields) {
    std::fprintf(gw.result, kRowBreak);
    for (int k = 0; k <= gw.nz; ++k) {
        const double z = layer_depth(gw, gw, k);
        std::fprintf(gw.result, kValue1, z);
        if (fields != nullptr) fields->z.push_back(z);
    }
}

}  // namespace

void write_section(Gw& gw, const OutputGrid& grid, int s, int m, FieldsRecorder* fields) {
    for (int k = 0; k <= gw.nz; ++k) {
        std::fprintf(gw.result, kRowBreak);
        double* kept = fields != nullptr ? fields->section_row(m, k) : nullptr;
        double x = grid.x_first;
        for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) {
            const double value = shown_temperature(gw, section_value(gw, gw, x, k, s), x, s);
            std::fprintf(gw.result, kValue2, value);
            if (kept != nullptr) kept[i] = value;
        }
    }
    if (fields != nullptr) record_section_reference(gw, grid, s, m, *fields);
}

void write_monthly_means(Gw& gw, const OutputGrid& grid, FieldsRecorder* fields) {
    for (int m = 1; m <= gw.mon; ++m) {
        std::fprintf(gw.result, kRowBreak);
        double* kept = fields != nullptr ? fields->aquifer_mean_row(m) : nullptr;
        double x = grid.x_first;
        for (int i = 0; i < grid.x_count; ++i, x = x + gw.Gdx) {
            const double value = shown_temperature(gw, monthly_mean_value(gw, gw, gw, x, m), x, m * gw.step);
            std::fprintf(gw.result, kValue2, value);
            if (kept != nullptr) kept[i] = value;
        }
    }
}

void write_plan_view_axes(Gw& gw, const EllipseAxes& axes, FieldsRecorder* fields) {
    log_entry(gw, kAxesEntry, axes.LX, axes.LY);
    std::fprintf(gw.result, kLYLine, axes.LY);
    std::fprintf(gw.result, kBmaxLine, gw.Bmax);
    if (fields != nullptr) {
        fields->ellipse_lx = axes.LX;
        fields->ellipse_ly = axes.LY;
    }
}

void write_capture_row(Gw& gw, const OutputGrid& grid, const std::vector<double>& hydraulic, FieldsRecorder* fields) {
    write_metre_row(gw, hydraulic, grid.x_count);
    if (fields != nullptr) fields->capture_half_width.assign(hydraulic.begin(), hydraulic.begin() + grid.x_count);
}

void write_month_half_widths(Gw& gw, const OutputGrid& grid, int m, const std::vector<double>& warm,
                             const std::vector<double>& cold, FieldsRecorder* fields) {
    write_metre_row(gw, warm, grid.x_count);
    write_metre_row(gw, cold, grid.x_count);
    if (fields != nullptr) {
        std::copy(warm.begin(), warm.begin() + grid.x_count, fields->warm_half_width_row(m));
        std::copy(cold.begin(), cold.begin() + grid.x_count, fields->cold_half_width_row(m));
    }
}

void write_header(Gw& gw, const OutputGrid& grid, FieldsRecorder* fields) {
    std::FILE* out = gw.result;
    std::fprintf(out, kTitle);
    std::fprintf(out, kGdxLine, gw.Gdx);
    std::fprintf(out, kGdzLine, gw.Gdz);
    std::fprintf(out, kXFirstLine, grid.x_first);
    // An empty grid has no last point: the line shows x_first, as the grid's forming leaves
    // it, so that the file never prints a value that no point of the grid has set.
    std::fprintf(out, kXLastLine, grid.x_last);
    std::fprintf(out, kXCountLine, grid.x_count);
    write_x_vector(gw, grid, fields);
    std::fprintf(out, kZCountLine, gw.nz + 1);
    write_z_vector(gw, fields);
}

void write_month_heading(Gw& gw, int m) { std::fprintf(gw.result, kMonthHeading, m); }

void write_means_heading(Gw& gw) { std::fprintf(gw.result, kMeansHeading); }

void write_extents(Gw& gw) {
    if (gw.Lmax > 0) {
        std::fprintf(gw.result, kLmaxLine, gw.Lmax);
        log_entry(gw, kLmaxEntry, gw.Lmax);
    } else {
        std::fprintf(gw.result, kLmaxNoneLine, -1);
        log_entry(gw, kLmaxNoneEntry, -1);
    }
    if (gw.Lmax_mean > 0) {
        std::fprintf(gw.result, kLmaxMeanLine, gw.Lmax_mean);
        log_entry(gw, kLmaxMeanEntry, gw.Lmax_mean);
    } else {
        std::fprintf(gw.result, kLmaxMeanNoneLine, -1);
        log_entry(gw, kLmaxMeanNoneEntry, -1);
    }
}

void write_end_line(Gw& gw) { std::fprintf(gw.result, kEndLine); }
