#include "model/section_bulk.hpp"

#include "core/constants.hpp"
#include "numerics/heun.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

template <SectionPass P>
int pairs(const SectionBulk& b, int j, int last, double& err_max) {
    if (j + 1 > last) return j;
    const double* v = b.y;
    const double* g = b.g;
    const double* f = b.f;
    const int row = b.row;
    // The western and eastern neighbours and the factor of the eastern face are taken from
    // pairs already loaded (shuffled), which saves three of the nine loads per pair; the terms
    // and their order are the reference's.
    const __m128d hv = _mm_set1_pd(b.h);
    const HeunCorrectorPair pair(b.corr);
    __m128d acc = _mm_setzero_pd();
    __m128d prev = _mm_load_sd(v + j - 1);  // lane 1 is v[j-1] after the shuffle below
    prev = _mm_unpacklo_pd(prev, prev);
    __m128d cur = _mm_loadu_pd(v + j);
    __m128d gcur = _mm_loadu_pd(g + j);
    for (; j + 1 <= last; j += 2) {
        const __m128d next = _mm_loadu_pd(v + j + 2);
        const __m128d gnext = _mm_loadu_pd(g + j + 2);
        const __m128d left = _mm_shuffle_pd(prev, cur, 1);   // v[j-1], v[j]
        const __m128d right = _mm_shuffle_pd(cur, next, 1);  // v[j+1], v[j+2]
        const __m128d geast = _mm_shuffle_pd(gcur, gnext, 1);
        const __m128d west = _mm_mul_pd(gcur, _mm_sub_pd(left, cur));
        const __m128d east = _mm_mul_pd(geast, _mm_sub_pd(right, cur));
        const __m128d upper = _mm_mul_pd(_mm_loadu_pd(f + j), _mm_sub_pd(_mm_loadu_pd(v + j - row), cur));
        const __m128d lower = _mm_mul_pd(_mm_loadu_pd(f + j + row), _mm_sub_pd(_mm_loadu_pd(v + j + row), cur));
        const __m128d slope = _mm_add_pd(_mm_add_pd(_mm_add_pd(west, east), upper), lower);
        if constexpr (P == SectionPass::correct) {
            acc = pair.merge(_mm_loadu_pd(b.k1 + j), slope, _mm_loadu_pd(b.start + j), b.y_new + j, acc);
        } else {
            _mm_storeu_pd(b.dydt + j, slope);
            if constexpr (P == SectionPass::predict) _mm_storeu_pd(b.pred + j, _mm_add_pd(_mm_mul_pd(hv, slope), cur));
        }
        prev = cur;
        cur = next;
        gcur = gnext;
    }
    if constexpr (P == SectionPass::correct) err_max = heun_error_max(acc, err_max);
    return j;
}

}  // namespace

int section_bulk_sse2(SectionPass pass, const SectionBulk& b, int j, int last, double& err_max) {
    switch (pass) {
        case SectionPass::slopes:
            return pairs<SectionPass::slopes>(b, j, last, err_max);
        case SectionPass::predict:
            return pairs<SectionPass::predict>(b, j, last, err_max);
        case SectionPass::correct:
            return pairs<SectionPass::correct>(b, j, last, err_max);
    }
    return j;
}

#else

int section_bulk_sse2(SectionPass, const SectionBulk&, int j, int, double&) { return j; }

#endif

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
        case SectionPass::slopes:
            return bulk<SectionPass::slopes>(b, j, last, err_max);
        case SectionPass::predict:
            return bulk<SectionPass::predict>(b, j, last, err_max);
        case SectionPass::correct:
            return bulk<SectionPass::correct>(b, j, last, err_max);
    }
    return j;
}

#else

bool avx_pass_available() { return false; }
int section_bulk_avx(SectionPass, const SectionBulk&, int j, int, double&) { return j; }

#endif
