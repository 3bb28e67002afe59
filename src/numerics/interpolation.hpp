#pragma once
// Three-point (quadratic Lagrange) interpolation.

// The quadratic (Lagrange) polynomial through three nodes (x1, y1), (x2, y2), (x3, y3), summed L1·y1 + L2·y2 + L3·y3.
inline double lagrange3(double x, double x1, double x2, double x3, double y1, double y2, double y3) {
    const double L1 = (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3));
    const double L2 = (x - x3) * (x - x1) / ((x2 - x1) * (x2 - x3));
    const double L3 = (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
    return L1 * y1 + L2 * y2 + L3 * y3;
}
