#pragma once
// The undisturbed ground temperature: vertical conduction through all layers, driven at the
// surface by the monthly temperature, before any water is pumped.
#include "core/gw.hpp"

// Right-hand side of the vertical conduction for the nz layer temperatures y[1..nz]: the
// surface temperature in force above the top layer, the mean surface temperature below the
// lowest; the coefficients of column 1 of the section.
void rhs_vertical(const Gw& gw, double t, const double* y, double* dydt);

// The pre-run: spin-up over `year` years, then one recorded year that fills temp_ground
// (column 0 a copy of the year's last step), the initial field temp_xz, and turns the
// monthly temperature changes TEB of the well into the temperatures of the returned water.
// Returns false, at once, when a step of the pre-run spent the integrator's trial budget.
bool ground_temperature(Gw& gw);
