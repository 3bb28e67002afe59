#include "model/model_grid.hpp"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <new>

#include "core/grid_array.hpp"
#include "model/column_geometry.hpp"
#include "model/conduction_form.hpp"
#include "numerics/scalar.hpp"

namespace {

constexpr double kIntMax = static_cast<double>(INT_MAX);

// A whole count held in a double (exact up to 2^53, clearly too large beyond) that an int can hold.
bool fits_int(double count) { return count <= kIntMax && count >= -kIntMax; }

// round_ratio(a, b) when a / b lies within the range of an int; false otherwise (or for NaN).
bool checked_round_ratio(double a, double b, int& out) {
    const double q = a / b;
    if (!(std::fabs(q) < kIntMax)) return false;
    out = round_ratio(a, b);
    return true;
}

SetupCheck storage(double bytes) { return {SetupFault::storage, bytes}; }

// Doubles of a W × R grid with its border.
double grid_size(double w, double r) { return (w + 2.0) * (r + 2.0); }

}  // namespace

SetupCheck grid_counts(const CheckedInputs& in, Model& model) {
    const double nstep_year = static_cast<double>(in.mon) * static_cast<double>(in.step);
    const double ncol = nstep_year * static_cast<double>(in.nc_y);
    if (!fits_int(nstep_year) || !fits_int(ncol))
        return storage(model_storage_bytes(in.mon, nstep_year, ncol, 1.0, in.mon));  // at most mon layouts
    model.nstep_year = in.mon * in.step;
    model.ncol = in.mon * in.nc_y * in.step;
    return {};
}

SetupCheck layer_counts(const CheckedInputs& in, Model& model) {
    int nzpu = 0, nzA = 0, nzH = 0, nzS = 0;
    bool ok = true;
    if (fully_penetrating(in)) {
        ok = checked_round_ratio(in.A, in.Gdz, nzA) && checked_round_ratio(in.H, in.Gdz, nzH) &&
             checked_round_ratio(in.nst, in.Gdz, nzS);
    } else {
        // Partially penetrating well: the saturated layers above the filter belong to the
        // layers above the filter section.
        int unsat = 0;
        ok = checked_round_ratio(in.zB, in.Gdz, nzpu) && checked_round_ratio(in.A, in.Gdz, unsat) &&
             checked_round_ratio(in.LFB, in.Gdz, nzH) && checked_round_ratio(in.nst, in.Gdz, nzS);
        const double sum = static_cast<double>(nzpu) + unsat;
        ok = ok && fits_int(sum);
        if (ok) nzA = nzpu + unsat;
    }
    // A filter section thinner than Gdz metres gets Gdz layers (truncated): the layer count
    // is compared with the thickness in metres.
    if (ok && in.Gdz > nzH) {
        ok = in.Gdz < kIntMax;
        if (ok) nzH = static_cast<int>(in.Gdz);
    }
    const double nz = static_cast<double>(nzA) + nzH + nzS;
    if (!ok || !fits_int(nz)) {
        // Layers beyond an int: the need is beyond any machine; report it with what is known.
        const double layers = ok ? nz : kIntMax;
        return storage(model_storage_bytes(in.mon, model.nstep_year, model.ncol, layers, in.mon));
    }
    model.nzpu = nzpu;
    model.nzA = nzA;
    model.nzH = nzH;
    model.nzS = nzS;
    model.nz = nzA + nzH + nzS;

    // The filter section carries the well's water; without a layer there is nothing to
    // transport and its mean temperature would divide by zero.
    if (model.nzH < 1) return {SetupFault::no_filter_layer};
    // A negative zone (negative thickness in the file) would put the filter layers outside the grid.
    if (model.nzA < 0 || model.nzS < 0) return {SetupFault::negative_zone};
    return {};
}

double transport_work_doubles(double ncol, double nz) {
    const double n = (ncol + 2.0) * (nz + 2.0) + 1.0;  // one-based vectors over the field with its border
    double doubles = 5.0 * n;                          // state vector and the integrator's four scratch vectors
    doubles += 3.0 * n;                                // hx, gx, gz
    doubles += ncol + 1.0;                             // pair widths
    doubles += ncol + 1.0;                             // x_open (bytes, counted as doubles)
    return doubles;
}

double model_storage_bytes(double mon, double nstep_year, double ncol, double nz, double layouts) {
    double doubles = 3.0 * grid_size(ncol, nz);   // temp_xz, temp_xz_new, diff_xz
    doubles += 2.0 * grid_size(ncol, layouts);    // dx_step, x_step
    doubles += (nstep_year + 1.0) / 2.0;          // layout_of_step (ints)
    doubles += grid_size(nstep_year, nz);         // temp_ground
    doubles += grid_size(ncol, mon);              // temp_mean_xmon
    doubles += nz + 2.0;                          // dz
    doubles += (nz + 2.0) + 4.0 * (nz + 1.0);     // pre-run profile and its integrator scratch
    doubles += transport_work_doubles(ncol, nz);  // state vector, integrator scratch, factors
    return doubles * 8.0;
}

double model_storage_bytes(const CheckedInputs& in, const Model& model) {
    double bytes = model_storage_bytes(in.mon, model.nstep_year, model.ncol, model.nz, column_layouts(in));
    // A conduction form may keep factors of its own.
    bytes += 8.0 * conduction_of(model).own_storage_doubles(model.ncol, model.nz);
    return bytes;
}

double physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0.0;
    return static_cast<double>(pages) * static_cast<double>(page_size);
}

SetupCheck allocate_model(const CheckedInputs& in, Model& model, RunState& run, double memory_limit) {
    const double mon = in.mon, nstep = model.nstep_year, ncol = model.ncol, nz = model.nz;
    const int layouts = column_layouts(in);
    const double need = model_storage_bytes(mon, nstep, ncol, nz, layouts);
    // Every element index of every array must fit an int; the state vector has the field's size.
    const double largest = std::fmax(std::fmax(grid_size(ncol, nz), grid_size(ncol, layouts)),
                                     std::fmax(grid_size(nstep, nz), grid_size(ncol, mon)));
    if (!fits_int(largest) || (memory_limit > 0.0 && need > memory_limit)) return storage(need);

    try {
        run.temp_xz = alloc_grid(model.ncol, model.nz);
        run.temp_xz_new = alloc_grid(model.ncol, model.nz);
        model.diff_xz = alloc_grid(model.ncol, model.nz);
        assign_layouts(in, model);
        model.dx_step = alloc_grid(model.ncol, layouts);
        model.temp_ground = alloc_grid(model.nstep_year, model.nz);
        model.x_step = alloc_grid(model.ncol, layouts);
        run.temp_mean_xmon = alloc_grid(model.ncol, in.mon);
        model.dz.assign(static_cast<std::size_t>(model.nz) + 2, 0.0);
    } catch (const std::bad_alloc&) {
        return storage(need);
    }

    return {};
}

void fill_coefficients(const CheckedInputs& in, Model& model) {
    // Conductivity over volumetric heat capacity: the unsaturated zone with the solid's
    // capacity alone, every saturated cell with the aquifer's bulk values.
    const double coef_unsat = in.lamb_A / in.cvs;
    const double lamAqu = in.ne * in.lamb_W + (1 - in.ne) * in.lamb_H;
    const double coef_sat = lamAqu / in.cv;
    const int ncol = model.ncol;
    const int nz = model.nz;
    for (int k = 0; k <= nz + 1; ++k) {
        double* row = model.diff_xz.row(k);
        for (int c = 0; c <= ncol + 1; ++c) {
            if (c == 0 || c == ncol + 1 || k == nz + 1)
                row[c] = 0.0;  // insulated ends and bottom
            else if (k <= model.nzA - model.nzpu)
                row[c] = coef_unsat;  // the surface row k = 0 included: it conducts downwards
            else
                row[c] = coef_sat;
        }
    }
    // Bottom condition: the lowest layer exchanges heat with the row below it.
    if (open_bottom(in)) {
        double* row = model.diff_xz.row(nz + 1);
        for (int c = 0; c <= ncol + 1; ++c) row[c] = coef_sat;
    }
    for (int k = 0; k <= nz + 1; ++k) model.dz[static_cast<std::size_t>(k)] = in.Gdz;
    conduction_of(model).set_layer_thicknesses(in, model);
}
