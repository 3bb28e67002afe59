#pragma once
// Carrying the temperature field from one step's column positions to the next: column
// search by bisection and three-point (quadratic Lagrange) interpolation.
#include "core/gw.hpp"

// Locates x among the column positions x_step(1..ncol, s). Returns 0 when x lies at or
// before the first column, ncol when beyond the last, otherwise the column f after which x
// lies (x in (x_step(f), x_step(f+1)] on an ascending row).
int find_column(const Gw& gw, double x, int s);

// Quadratic through columns f, f+1, f+2 of step s in layer k, evaluated at x. An order other
// than 3 is an internal error: a fatal numerical stop (NumericalStop).
double pppint(Gw& gw, int s, double x, int f, int order, int k);

// The same polynomial through three nodes (x1, y1), (x2, y2), (x3, y3), summed L1·y1 + L2·y2 + L3·y3.
inline double lagrange3(double x, double x1, double x2, double x3, double y1, double y2, double y3) {
    const double L1 = (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3));
    const double L2 = (x - x3) * (x - x1) / ((x2 - x1) * (x2 - x3));
    const double L3 = (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
    return L1 * y1 + L2 * y2 + L3 * y3;
}

// Replaces every column's temperatures by their values at the column positions of step
// istep, taken from the field as it stood in the geometry of step istep - 1.
void remap_columns(Gw& gw, int istep);
