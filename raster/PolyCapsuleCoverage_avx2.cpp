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
    const __m256 rx = _mm256_add_ps(_mm256_setr_m128(_mm_set1_ps(static_cast<float>(xsA - ax)),
                                                     _mm_set1_ps(static_cast<float>(xsB - ax))),
                                    offsets);
    const __m256 eyBefore = L::mul(vry, vry);
    const __m256 eyPast = L::mul(L::sub(vry, k.dy), L::sub(vry, k.dy));
    const __m256 along = L::add(L::mul(k.ux, rx), L::mul(k.uy, vry));
    const __m256 across = L::sub(L::mul(k.uy, rx), L::mul(k.ux, vry));
    const __m256 cover = pieceCover<L, M>(rx, along, across, eyBefore, eyPast, k);
    const __m256i v32 = _mm256_cvttps_epi32(L::add(L::mul(cover, L::set1(255.0f)), L::set1(0.5f)));
    const __m256i v16 = _mm256_packs_epi32(v32, v32);
    const __m256i v8 = _mm256_packus_epi16(v16, v16);  // each half's four bytes lead it
    Sse2Lanes::merge(covA + xsA,
                     static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v8))), nA);
    Sse2Lanes::merge(covB + xsB,
                     static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(v8, 1))), nB);
}

// The runs of rows of a small curve's piece (smallCurve in PolyCapsuleKernels.h), eight lanes
// in one go: two rows of one group of four where the run's rows are that short, else each
// row's groups two at a time, the first and the second, then the third and the fourth (which
// the rows reach by two more steps of four columns from those).
struct SmallRows : Avx2Lanes {
    // The eight lanes' bytes, the first n (1 .. 8) counting and the others 0.
    static __m128i bytes(V cover, int n) {
        const __m256i v32 = _mm256_cvttps_epi32(add(mul(cover, set1(255.0f)), set1(0.5f)));
        const __m256i v16 = _mm256_packs_epi32(v32, v32);
        const __m256i v8 = _mm256_packus_epi16(v16, v16);  // each half's four bytes lead it
        const __m128i b =
            _mm_unpacklo_epi32(_mm256_castsi256_si128(v8), _mm256_extracti128_si256(v8, 1));
        const uint64_t keep = n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
        return _mm_and_si128(b, _mm_cvtsi64_si128(static_cast<long long>(keep)));
    }
    static void mergeEight(uint8_t* at, __m128i b) {
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_max_epu8(old, b));
    }

    // Two rows of at most four columns at once.
    template <Mode M>
    static void pairs(const PieceLanes<V>& k, const SmallRun& run, uint8_t* cov, int stride) {
        const __m256i lanes = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
        const V steps = _mm256_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f);
        for (int i = 0; i < run.count; i += 2) {
            const int nA = run.xe[i] - run.xs[i] + 1;
            const int nB = i + 1 < run.count ? run.xe[i + 1] - run.xs[i + 1] + 1 : 0;
            if (nA <= 0 && nB <= 0) continue;
            const V rx = add(
                _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_loadu_ps(run.rx + i)), lanes),
                steps);
            const V ry =
                _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_loadu_ps(run.ry + i)), lanes);
            const V along = add(mul(k.ux, rx), mul(k.uy, ry));
            const V across = sub(mul(k.uy, rx), mul(k.ux, ry));
            const V eyPast = mul(sub(ry, k.dy), sub(ry, k.dy));
            const V cover = pieceCover<Avx2Lanes, M>(rx, along, across, mul(ry, ry), eyPast, k);
            const __m256i v32 = _mm256_cvttps_epi32(add(mul(cover, set1(255.0f)), set1(0.5f)));
            const __m256i v16 = _mm256_packs_epi32(v32, v32);
            const __m256i v8 = _mm256_packus_epi16(v16, v16);  // each half's four bytes lead it
            if (nA > 0)
                Sse2Lanes::merge(
                    cov + (run.first + i) * stride + run.xs[i],
                    static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v8))), nA);
            if (nB > 0)
                Sse2Lanes::merge(
                    cov + (run.first + i + 1) * stride + run.xs[i + 1],
                    static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(v8, 1))), nB);
        }
    }

    template <Mode M>
    static void rows(const PieceLanes<V>& k, const SmallRun& run, uint8_t* cov, int stride) {
        if (run.widest <= 4) {
            pairs<M>(k, run, cov, stride);
            return;
        }
        const V four = set1(4.0f);
        const V steps = _mm256_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f);
        const V alongStep = mul(k.ux, four), acrossStep = mul(k.uy, four);
        for (int i = 0; i < run.count; ++i) {
            const int n = run.xe[i] - run.xs[i] + 1;
            if (n <= 0) continue;
            const V ry = set1(run.ry[i]);
            V rx = add(set1(run.rx[i]), steps);
            V along = add(mul(k.ux, rx), mul(k.uy, ry));
            V across = sub(mul(k.uy, rx), mul(k.ux, ry));
            const V eyBefore = mul(ry, ry);
            const V eyPast = mul(sub(ry, k.dy), sub(ry, k.dy));
            uint8_t* at = cov + (run.first + i) * stride + run.xs[i];
            // The second group, one step along.
            rx = _mm256_blend_ps(rx, add(rx, four), 0xF0);
            along = _mm256_blend_ps(along, add(along, alongStep), 0xF0);
            across = _mm256_blend_ps(across, add(across, acrossStep), 0xF0);
            mergeEight(at,
                       bytes(pieceCover<Avx2Lanes, M>(rx, along, across, eyBefore, eyPast, k), n));
            if (n <= 8) continue;
            // The third and fourth, two steps further.
            rx = add(add(rx, four), four);
            along = add(add(along, alongStep), alongStep);
            across = add(add(across, acrossStep), acrossStep);
            mergeEight(
                at + 8,
                bytes(pieceCover<Avx2Lanes, M>(rx, along, across, eyBefore, eyPast, k), n - 8));
        }
    }
};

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
    smallCurve<SmallRows>(xy, count, r, x0, x1, y0, y1, stride, cov, spans);
}

}  // namespace ramelo::raster::poly
#endif
