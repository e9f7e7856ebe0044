// Two short rows of a piece at once, and a small curve's pieces eight pixels at a time, with
// AVX2 (this file is built with its flags; PolyCapsuleCoverage.cpp calls it only at that level
// or above).
#include "raster/PolyCapsuleKernels.h"

#ifdef __AVX2__
#include <immintrin.h>

#include "raster/Lanes4.h"

namespace ramelo::raster::poly {

namespace {

struct Avx2Lanes {
    using V = __m256;
    using M = __m256;
    static V set1(float a) { return _mm256_set1_ps(a); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V min(V a, V b) { return _mm256_min_ps(a, b); }
    static V max(V a, V b) { return _mm256_max_ps(a, b); }
    static V sqrt(V a) { return _mm256_sqrt_ps(a); }
    static V abs(V a) {
        return _mm256_and_ps(_mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)), a);
    }
    static M greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static M less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static M either(M a, M b) { return _mm256_or_ps(a, b); }
    static V select(M m, V yes, V no) {
        return _mm256_or_ps(_mm256_and_ps(m, yes), _mm256_andnot_ps(m, no));
    }
    // Two groups of four (SmallGroups in PolyCapsuleKernels.h).
    static constexpr int kSlots = 2;
    static V steps() { return _mm256_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f); }
    static V spread(const float* a) { return _mm256_setr_m128(_mm_set1_ps(a[0]), _mm_set1_ps(a[1])); }
    static M slotMask(unsigned bits) {
        return _mm256_castsi256_ps(_mm256_setr_m128i(_mm_set1_epi32(-static_cast<int>(bits & 1)),
                                                     _mm_set1_epi32(-static_cast<int>(bits >> 1))));
    }
    // Each lane truncated and held to 0 .. 255 as the rows of four do it; group s into cov[s].
    static void merge(V a, uint8_t* const* cov, const int* n) {
        const __m256i v32 = _mm256_cvttps_epi32(a);
        const __m256i v16 = _mm256_packs_epi32(v32, v32);
        const __m256i v8 = _mm256_packus_epi16(v16, v16);  // each half's four bytes lead it
        if (n[0] > 0)
            Sse2Lanes::merge(cov[0], static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v8))),
                             n[0]);
        if (n[1] > 0)
            Sse2Lanes::merge(
                cov[1], static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(v8, 1))),
                n[1]);
    }
};

// Row a's columns in the low four lanes, row b's in the high four, as the rows of four have
// them (the same operations in the same order, so the same bytes).
template <Mode M>
void pairedRows(const PieceValues& k1, double ax, uint8_t* covA, int xsA, int nA, float ryA,
                uint8_t* covB, int xsB, int nB, float ryB) {
    using L = Avx2Lanes;
    const PieceLanes<__m256> k = pieceLanes<L>(k1);
    const __m256 vry = _mm256_setr_m128(_mm_set1_ps(ryA), _mm_set1_ps(ryB));
    const __m256 offsets = _mm256_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f);
    const __m256 rx = _mm256_add_ps(
        _mm256_setr_m128(_mm_set1_ps(static_cast<float>(xsA - ax)),
                         _mm_set1_ps(static_cast<float>(xsB - ax))),
        offsets);
    const __m256 eyBefore = L::mul(vry, vry);
    const __m256 eyPast = L::mul(L::sub(vry, k.dy), L::sub(vry, k.dy));
    const __m256 along = L::add(L::mul(k.ux, rx), L::mul(k.uy, vry));
    const __m256 across = L::sub(L::mul(k.uy, rx), L::mul(k.ux, vry));
    const __m256 cover = pieceCover<L, M>(rx, along, across, eyBefore, eyPast, k);
    const __m256i v32 =
        _mm256_cvttps_epi32(L::add(L::mul(cover, L::set1(255.0f)), L::set1(0.5f)));
    const __m256i v16 = _mm256_packs_epi32(v32, v32);
    const __m256i v8 = _mm256_packus_epi16(v16, v16);  // each half's four bytes lead it
    Sse2Lanes::merge(covA + xsA,
                     static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v8))), nA);
    Sse2Lanes::merge(covB + xsB,
                     static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(v8, 1))),
                     nB);
}

}  // namespace

void pairedRowsAvx2(Mode mode, const PieceValues& k, double ax, uint8_t* covA, int xsA, int nA,
                    float ryA, uint8_t* covB, int xsB, int nB, float ryB) {
    switch (mode) {
        case Mode::Thick:
            pairedRows<Mode::Thick>(k, ax, covA, xsA, nA, ryA, covB, xsB, nB, ryB);
            break;
        case Mode::ThinWide:
            pairedRows<Mode::ThinWide>(k, ax, covA, xsA, nA, ryA, covB, xsB, nB, ryB);
            break;
        case Mode::Thin:
            pairedRows<Mode::Thin>(k, ax, covA, xsA, nA, ryA, covB, xsB, nB, ryB);
            break;
    }
}

void smallCurveAvx2(const double* xy, int count, double r, int x0, int x1, int y0, int y1,
                    int stride, uint8_t* cov, int* spans) {
    smallCurve<Avx2Lanes>(xy, count, r, x0, x1, y0, y1, stride, cov, spans);
}

}  // namespace ramelo::raster::poly
#endif
