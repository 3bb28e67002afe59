#pragma once
// Test support: a hand-made run record of a small section, with every array a model step
// reads sized for it, in place of building one field by field in each test.
//
//   Gw gw = testsupport::section_record({.ncol = 8, .nz = 3, .nzA = 1, .nzH = 2, .field = 10.0,
//                                        .ground = 10.0, .spacing = 10.0});
#include <cstddef>

#include "core/grid_array.hpp"
#include "core/gw.hpp"

namespace testsupport {

struct SectionShape {
    int ncol = 1;          // moving columns
    int nz = 1;            // layers
    int nzA = 0;           // last layer above the filter section
    int nzH = 1;           // layers of the filter section
    int steps = 1;         // calculation steps of the year, one per month
    double field = 0.0;    // temp_xz everywhere, the borders included
    double ground = 0.0;   // the undisturbed temperature of every layer and step
    double spacing = 0.0;  // width of every column in every step; centre of column c at spacing·c
    double dz = 0.5;       // thickness of every layer, the border rows included
};

// The record of the shape: ncol, nz, nzA, nzH, mon = nstep_year = steps with one step a month;
// temp_xz and temp_xz_new at `field`, diff_xz 0, dx_step and x_step from `spacing`, temp_ground
// at `ground`, temp_mean_xmon 0, dz, and monthly series (QB, TEB, T_BC) of zeros.
inline Gw section_record(const SectionShape& s) {
    Gw gw;
    gw.ncol = s.ncol;
    gw.nz = s.nz;
    gw.nzA = s.nzA;
    gw.nzH = s.nzH;
    gw.mon = s.steps;
    gw.step = 1;
    gw.nstep_year = s.steps;
    gw.temp_xz = alloc_grid(s.ncol, s.nz);
    gw.temp_xz_new = alloc_grid(s.ncol, s.nz);
    gw.diff_xz = alloc_grid(s.ncol, s.nz);
    gw.dx_step = alloc_grid(s.ncol, s.steps);
    gw.x_step = alloc_grid(s.ncol, s.steps);
    gw.temp_ground = alloc_grid(s.steps, s.nz);
    gw.temp_mean_xmon = alloc_grid(s.ncol, s.steps);
    for (int k = 0; k <= s.nz + 1; ++k)
        for (int c = 0; c <= s.ncol + 1; ++c) gw.temp_xz(c, k) = gw.temp_xz_new(c, k) = s.field;
    for (int st = 0; st <= s.steps; ++st) {
        for (int c = 0; c <= s.ncol + 1; ++c) {
            gw.dx_step(c, st) = s.spacing;
            gw.x_step(c, st) = s.spacing * c;
        }
        for (int k = 0; k <= s.nz + 1; ++k) gw.temp_ground(st, k) = s.ground;
    }
    gw.dz.assign(static_cast<std::size_t>(s.nz) + 2, s.dz);
    for (auto* series : {&gw.QB, &gw.TEB, &gw.T_BC}) series->assign(static_cast<std::size_t>(s.steps) + 1, 0.0);
    return gw;
}

}  // namespace testsupport
