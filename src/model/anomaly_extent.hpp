#pragma once
#include "core/gw.hpp"

// How far downstream the aquifer deviates from the undisturbed temperature by 1 K or more at
// step s of the year. type 1: the largest deviation of any filter layer; type 2: the deviation
// of the filter-layer mean. Returns the position (m) where the deviation falls below 1 K, -1
// when no column reaches 1 K, or the negated position of the last column above 1 K when the
// anomaly reaches the downstream end of the section.
double anomaly_extent(const Gw& gw, int type, int s);

// Spacing of the output grid (m) for an anomaly of the given length; a length above 10000 m
// (or not a number) is implausible: a fatal numerical stop (NumericalStop).
double output_spacing(double length);
