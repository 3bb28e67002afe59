#include "model/section_bulk.hpp"

#include "core/constants.hpp"
#include "numerics/heun.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(VARN_NO_AVX)
#include <immintrin.h>

bool avx_pass_available() { return __builtin_cpu_supports("avx") != 0; }

namespace {

// One pass of the given kind. Only this function carries AVX code: nothing it calls is
// compiled for AVX, so no shared inline code can reach a processor without it.
template <SectionPass P>
__attribute__((target("avx"))) int bulk(const SectionBulk& b, int j, int last, double& err_max) {
    const double* v = b.y;
    const double* g = b.g;
    const double* f = b.f;
    const int row = b.row;
    const __m256d hv = _mm256_set1_pd(b.h);
    const __m256d hh = _mm256_set1_pd(b.corr.half_h);
    const __m256d hs = _mm256_set1_pd(b.corr.h_scale);
    const __m256d tiny = _mm256_set1_pd(varn::kHeunTiny);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    __m256d acc = _mm256_setzero_pd();
    for (; j + 3 <= last; j += 4) {
        // The four terms and their sum as the scalar form has them.
        const __m256d t = _mm256_loadu_pd(v + j);
        const __m256d west = _mm256_mul_pd(_mm256_loadu_pd(g + j), _mm256_sub_pd(_mm256_loadu_pd(v + j - 1), t));
        const __m256d east = _mm256_mul_pd(_mm256_loadu_pd(g + j + 1), _mm256_sub_pd(_mm256_loadu_pd(v + j + 1), t));
        const __m256d upper = _mm256_mul_pd(_mm256_loadu_pd(f + j), _mm256_sub_pd(_mm256_loadu_pd(v + j - row), t));
        const __m256d lower =
            _mm256_mul_pd(_mm256_loadu_pd(f + j + row), _mm256_sub_pd(_mm256_loadu_pd(v + j + row), t));
        const __m256d slope = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(west, east), upper), lower);
        if constexpr (P == SectionPass::correct) {
            // HeunCorrector::cell, four unknowns at a time.
            const __m256d k1 = _mm256_loadu_pd(b.k1 + j);
            const __m256d y0 = _mm256_loadu_pd(b.start + j);
            const __m256d scale = _mm256_add_pd(
                _mm256_add_pd(_mm256_and_pd(y0, magnitude), _mm256_and_pd(_mm256_mul_pd(hs, k1), magnitude)), tiny);
            _mm256_storeu_pd(b.y_new + j, _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(slope, k1), hh), y0));
            const __m256d err = _mm256_mul_pd(_mm256_sub_pd(slope, k1), hh);
            const __m256d term = _mm256_and_pd(_mm256_div_pd(err, scale), magnitude);
            acc = _mm256_max_pd(term, acc);  // term > acc ? term : acc: a NaN term keeps acc
        } else {
            _mm256_storeu_pd(b.dydt + j, slope);
            if constexpr (P == SectionPass::predict)
                _mm256_storeu_pd(b.pred + j, _mm256_add_pd(_mm256_mul_pd(hv, slope), t));
        }
    }
    if constexpr (P == SectionPass::correct) {
        // The lane maxima hold no NaN, so the order of merging them does not matter.
        double lanes[4];
        _mm256_storeu_pd(lanes, acc);
        for (const double lane : lanes) err_max = heun_error_max(lane, err_max);
    }
    return j;
}

}  // namespace

int section_bulk_avx(SectionPass pass, const SectionBulk& b, int j, int last, double& err_max) {
    switch (pass) {
        case SectionPass::slopes: return bulk<SectionPass::slopes>(b, j, last, err_max);
        case SectionPass::predict: return bulk<SectionPass::predict>(b, j, last, err_max);
        case SectionPass::correct: return bulk<SectionPass::correct>(b, j, last, err_max);
    }
    return j;
}

#else

bool avx_pass_available() { return false; }
int section_bulk_avx(SectionPass, const SectionBulk&, int j, int, double&) { return j; }

#endif
