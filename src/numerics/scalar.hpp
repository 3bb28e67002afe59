#pragma once
// Scalar helpers whose tie-breaks decide layer counts, automatic settings and extents.
#include <climits>
#include <cmath>

// a if a > b, otherwise b: the second argument wins ties and any comparison with NaN.
inline double max2(double a, double b) { return a > b ? a : b; }

// a if a < b, otherwise b: the second argument wins ties and any comparison with NaN.
inline double min2(double a, double b) { return a < b ? a : b; }

// Nearest whole number to a / b; an exact half rounds toward minus infinity
// (2.5 -> 2, -2.5 -> -3). The whole-numbered double is truncated to int; a ratio beyond the
// int range saturates at INT_MAX or INT_MIN, and an undefined ratio (0/0) gives 0.
inline int round_ratio(double a, double b) {
    const double q = a / b;
    const double f = q - std::floor(q);
    const double whole = f > 0.5 ? std::ceil(q) : std::floor(q);
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (std::isnan(whole)) return 0;
    return static_cast<int>(whole);
}

// Mean of v[1..n] of a one-based vector, summed in index order; v[0] is not read.
inline double vec_mean(int n, const double* v) {
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += v[i];
    return sum / n;
}

// 1 for x > 0, 0 for x == 0, -1 otherwise (NaN included).
inline int sign_of(double x) {
    if (x > 0.0) return 1;
    if (x == 0.0) return 0;
    return -1;
}

// Twice the harmonic mean of two conduction coefficients, 4·a·b / (a + b); 0 when both are 0
// (no conduction between two cells without conductivity).
inline double harmonic2(double a, double b) {
    if (a == 0.0 && b == 0.0) return 0.0;
    return 4.0 * a * b / (a + b);
}
