#include "model/model_grid.hpp"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <new>

#include "core/grid_array.hpp"
#include "model/column_geometry.hpp"
#include "model/conduction_consistent.hpp"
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

SetupCheck grid_counts(Gw& gw) {
    const double nstep_year = static_cast<double>(gw.mon) * static_cast<double>(gw.step);
    const double ncol = nstep_year * static_cast<double>(gw.nc_y);
    if (!fits_int(nstep_year) || !fits_int(ncol))
        return storage(model_storage_bytes(gw.mon, nstep_year, ncol, 1.0, gw.mon));  // at most mon layouts
    gw.nstep_year = gw.mon * gw.step;
    gw.ncol = gw.mon * gw.nc_y * gw.step;
    return {};
}

SetupCheck layer_counts(Gw& gw) {
    int nzpu = 0, nzA = 0, nzH = 0, nzS = 0;
    bool ok = true;
    if (fully_penetrating(gw)) {
        ok = checked_round_ratio(gw.A, gw.Gdz, nzA) && checked_round_ratio(gw.H, gw.Gdz, nzH) &&
             checked_round_ratio(gw.nst, gw.Gdz, nzS);
    } else {
        // Partially penetrating well: the saturated layers above the filter belong to the
        // layers above the filter section.
        int unsat = 0;
        ok = checked_round_ratio(gw.zB, gw.Gdz, nzpu) && checked_round_ratio(gw.A, gw.Gdz, unsat) &&
             checked_round_ratio(gw.LFB, gw.Gdz, nzH) && checked_round_ratio(gw.nst, gw.Gdz, nzS);
        const double sum = static_cast<double>(nzpu) + unsat;
        ok = ok && fits_int(sum);
        if (ok) nzA = nzpu + unsat;
    }
    // A filter section thinner than Gdz metres gets Gdz layers (truncated): the layer count
    // is compared with the thickness in metres.
    if (ok && gw.Gdz > nzH) {
        ok = gw.Gdz < kIntMax;
        if (ok) nzH = static_cast<int>(gw.Gdz);
    }
    const double nz = static_cast<double>(nzA) + nzH + nzS;
    if (!ok || !fits_int(nz)) {
        // Layers beyond an int: the need is beyond any machine; report it with what is known.
        const double layers = ok ? nz : kIntMax;
        return storage(model_storage_bytes(gw.mon, gw.nstep_year, gw.ncol, layers, gw.mon));
    }
    gw.nzpu = nzpu;
    gw.nzA = nzA;
    gw.nzH = nzH;
    gw.nzS = nzS;
    gw.nz = nzA + nzH + nzS;

    // The filter section carries the well's water; without a layer there is nothing to
    // transport and its mean temperature would divide by zero.
    if (gw.nzH < 1) return {SetupFault::no_filter_layer};
    // A negative zone (negative thickness in the file) would put the filter layers outside the grid.
    if (gw.nzA < 0 || gw.nzS < 0) return {SetupFault::negative_zone};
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

double model_storage_bytes(const Gw& gw) {
    double bytes = model_storage_bytes(gw.mon, gw.nstep_year, gw.ncol, gw.nz, column_layouts(gw));
    // The consistent conduction form keeps factors of its own.
    if (gw.opt.conduction == Conduction::consistent) bytes += 8.0 * consistent_work_doubles(gw.ncol, gw.nz);
    return bytes;
}

double physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0.0;
    return static_cast<double>(pages) * static_cast<double>(page_size);
}

SetupCheck allocate_model(Gw& gw, double memory_limit) {
    const double mon = gw.mon, nstep = gw.nstep_year, ncol = gw.ncol, nz = gw.nz;
    const int layouts = column_layouts(gw);
    const double need = model_storage_bytes(mon, nstep, ncol, nz, layouts);
    // Every element index of every array must fit an int; the state vector has the field's size.
    const double largest = std::fmax(std::fmax(grid_size(ncol, nz), grid_size(ncol, layouts)),
                                     std::fmax(grid_size(nstep, nz), grid_size(ncol, mon)));
    if (!fits_int(largest) || (memory_limit > 0.0 && need > memory_limit)) return storage(need);

    try {
        gw.temp_xz = alloc_grid(gw.ncol, gw.nz);
        gw.temp_xz_new = alloc_grid(gw.ncol, gw.nz);
        gw.diff_xz = alloc_grid(gw.ncol, gw.nz);
        assign_layouts(gw);
        gw.dx_step = alloc_grid(gw.ncol, layouts);
        gw.temp_ground = alloc_grid(gw.nstep_year, gw.nz);
        gw.x_step = alloc_grid(gw.ncol, layouts);
        gw.temp_mean_xmon = alloc_grid(gw.ncol, gw.mon);
        gw.dz.assign(static_cast<std::size_t>(gw.nz) + 2, 0.0);
    } catch (const std::bad_alloc&) {
        return storage(need);
    }

    return {};
}

void fill_coefficients(Gw& gw) {
    // Conductivity over volumetric heat capacity: the unsaturated zone with the solid's
    // capacity alone, every saturated cell with the aquifer's bulk values.
    const double coef_unsat = gw.lamb_A / gw.cvs;
    const double lamAqu = gw.ne * gw.lamb_W + (1 - gw.ne) * gw.lamb_H;
    const double coef_sat = lamAqu / gw.cv;
    const int ncol = gw.ncol;
    const int nz = gw.nz;
    for (int k = 0; k <= nz + 1; ++k) {
        double* row = gw.diff_xz.row(k);
        for (int c = 0; c <= ncol + 1; ++c) {
            if (c == 0 || c == ncol + 1 || k == nz + 1)
                row[c] = 0.0;  // insulated ends and bottom
            else if (k <= gw.nzA - gw.nzpu)
                row[c] = coef_unsat;  // the surface row k = 0 included: it conducts downwards
            else
                row[c] = coef_sat;
        }
    }
    // Bottom condition: the lowest layer exchanges heat with the row below it.
    if (open_bottom(gw)) {
        double* row = gw.diff_xz.row(nz + 1);
        for (int c = 0; c <= ncol + 1; ++c) row[c] = coef_sat;
    }
    for (int k = 0; k <= nz + 1; ++k) gw.dz[static_cast<std::size_t>(k)] = gw.Gdz;
    if (gw.opt.conduction != Conduction::consistent) return;
    // Each zone's thickness from the input, evenly over the layers the rounding gave it. A zone
    // without layers cannot be placed (the grid warnings report it).
    const bool full = fully_penetrating(gw);
    const int unsat = gw.nzA - gw.nzpu;
    const struct {
        int first, count;
        double thickness;
    } zones[] = {{1, unsat, gw.A},
                 {unsat + 1, gw.nzpu, full ? 0.0 : gw.zB},
                 {gw.nzA + 1, gw.nzH, full ? gw.H : gw.LFB},
                 {gw.nzA + gw.nzH + 1, gw.nzS, gw.nst}};
    for (const auto& z : zones)
        if (z.count > 0 && z.thickness > 0.0)
            for (int k = z.first; k < z.first + z.count; ++k)
                gw.dz[static_cast<std::size_t>(k)] = z.thickness / z.count;
    // The row below the section is as thick as the lowest layer.
    gw.dz[static_cast<std::size_t>(nz + 1)] = gw.dz[static_cast<std::size_t>(nz)];
}
