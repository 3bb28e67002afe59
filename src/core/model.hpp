#pragma once
// The model built from the checked inputs: layer counts and thicknesses, the column grid and
// its layouts, the conduction coefficients, the undisturbed ground temperature and the values
// derived from the inputs that the layers and columns are laid out by. Built once by the
// model's set-up; the time loop reads it as const.
#include <vector>

#include "core/grid_array.hpp"

class ConductionForm;

struct Model {
    // The conduction form chosen when the model is built (model/conduction_form.hpp); none
    // set: the established form.
    const ConductionForm* conduction = nullptr;

    GridArray diff_xz;      // ncol × nz: conduction coefficient of each cell
    GridArray dx_step;      // ncol × layouts: signed width of column c in layout r (m)
    GridArray temp_ground;  // nstep_year × nz: undisturbed temperature at the end of step c (°C)
    GridArray x_step;       // ncol × layouts: centre of column c in layout r (m)
    // Row of dx_step and x_step that holds the column layout of step s of the year, s =
    // 0..nstep_year (step 0 is the year's last step). Every step of a month has its month's
    // layout and months with the same rate share one, so the rows do not grow with mon·step.
    // Empty: row s holds step s.
    std::vector<int> layout_of_step;
    std::vector<double> dz;  // layer thicknesses, index 0..nz+1 (m)

    // The returned water's change against the undisturbed filter section as the input gave it
    // (K, 1..mon; entry 0 a copy of entry mon), kept when set-up turns TEB into a temperature.
    std::vector<double> TEB_change;

    // K, added to every surface temperature T_BC so that the undisturbed filter layers have the
    // measured groundwater temperature as their annual mean (--groundwater-temperature). The
    // model is linear in its boundary temperatures: the run computes with the file's T_BC and
    // adds the offset to the absolute temperatures it writes, so every change stays as it is.
    double T_offset = 0;
    double Bmean = 0;  // capture width at the mean flow, m
    double Bmax = 0;   // capture width at the peak flow, m

    int ncol = 0;        // moving columns
    int nz = 0;          // layers
    int nstep_year = 0;  // calculation steps per year
    int nzA = 0;         // last layer above the filter section
    int nzH = 0;         // layers of the filter section
    int nzS = 0;         // layers below the filter section
    int nzpu = 0;        // saturated layers above the filter (partially penetrating well)
    int ncol_up = 0;     // columns upstream of the well
    int ny_lat = 0;      // points of the lateral profile of the plan view
};

// The widths dx and centres x of the columns at step s of the year, entries 0..ncol+1.
inline int layout_row(const Model& m, int s) {
    return m.layout_of_step.empty() ? s : m.layout_of_step[static_cast<std::size_t>(s)];
}
inline const double* step_widths(const Model& m, int s) { return m.dx_step.row(layout_row(m, s)); }
inline const double* step_centres(const Model& m, int s) { return m.x_step.row(layout_row(m, s)); }
