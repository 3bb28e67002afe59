#pragma once
// The contiguous pass of the section's right-hand side in vector code: two cells per
// instruction (SSE2, every x86-64 processor) and four (AVX, for processors that have it). Every
// cell gets the operations of rhs_section_reference (model/section_rhs) in the same order, so
// both give the reference's bits; AVX only does four cells per instruction instead of two, and
// the pass is bound by the number of instructions. The cells a vector pass leaves over, and the
// cells beside a closed face, are done one by one in model/transport_step.
#include "numerics/heun.hpp"

// What a pass of the section's right-hand side writes: the slopes alone; the slopes and the
// integrator's first predictor pred[j] = h·dydt[j] + y[j], written while each cell's slope is
// still in a register; or, instead of the slopes, the integrator's corrected state and its
// largest scaled error (the slopes are used where they are formed and not stored).
enum class SectionPass { slopes, predict, correct };

// The vectors of one pass, one-based, in the state's layout: row by row, `row` slots a row.
struct SectionBulk {
    const double* y;  // temperatures
    const double* g;  // sideways factors: entry j for the face west of slot j, j+1 east of it
    const double* f;  // vertical factors: entry j for the face above slot j, j+row below it
    int row;
    double* dydt;         // slopes           (slopes, predict)
    double h;             // predictor step   (predict)
    double* pred;         // predicted state  (predict)
    const double* k1;     // start slopes (correct)
    const double* start;  // start state  (correct)
    HeunCorrector corr;   // the corrector's steps (correct)
    double* y_new;        // corrected state         (correct)
};

// Cells j, j+1, ... of the pass, two at a time while two fit at or below last; returns the
// first cell not done (j itself where the build has no SSE2). In the correcting pass the error
// terms are merged into err_max.
int section_bulk_sse2(SectionPass pass, const SectionBulk& b, int j, int last, double& err_max);

// True when the processor and the operating system run AVX and the build lets the pass use it
// (the option VARN_AVX).
bool avx_pass_available();

// Cells j, j+1, ... of the pass, four at a time while four fit at or below last; returns the
// first cell not done. In the correcting pass the error terms are merged into err_max.
// Call only when avx_pass_available().
int section_bulk_avx(SectionPass pass, const SectionBulk& b, int j, int last, double& err_max);
