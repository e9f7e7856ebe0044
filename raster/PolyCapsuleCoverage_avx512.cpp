// A small curve's pieces sixteen pixels at a time, with AVX-512 (this file is built with its
// flags; PolyCapsuleCoverage.cpp calls it only at that level).
#include "raster/PolyCapsuleKernels.h"

#ifdef __AVX512F__
#include "raster/Lanes16_avx512.h"
#include "raster/Lanes4.h"

namespace ramelo::raster::poly {

namespace {

// GCC 12 reports its own AVX-512 headers' placeholder operands as maybe used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The runs of rows of a small curve's piece (smallCurve in PolyCapsuleKernels.h), sixteen
// lanes in one go: one row of up to four groups of four (as the rows take them, one after the
// other), two rows of up to two groups, or four rows of one, as the run's widest row allows.
struct SmallRows : Avx512Lanes {
    // The cover of the lanes' pixels (rx: each group's first column's centre, ry: its row) to
    // bytes, those of `keep` (the others 0): group g of a row of W lanes is g steps of four
    // columns along, as the rows step.
    template <int W, Mode M>
    [[gnu::always_inline]] static __m128i bytes(const PieceLanes<V>& k, V rx, V ry,
                                                __mmask16 keep) {
        const V four = set1(4.0f);
        V along = add(mul(k.ux, rx), mul(k.uy, ry));
        V across = sub(mul(k.uy, rx), mul(k.ux, ry));
        const V alongStep = mul(k.ux, four), acrossStep = mul(k.uy, four);
        // The lanes of groups 1 .. 3 of a row of sixteen, 2 .. 3, 3; group 1 of each of two
        // rows of eight.
        constexpr int kSteps = W / 4 - 1;
        constexpr __mmask16 kStep[3] = {W == 16 ? 0xFFF0 : 0xF0F0, 0xFF00, 0xF000};
        for (int t = 0; t < kSteps; ++t) {
            const __mmask16 m = kStep[t];
            if ((m & keep) == 0) break;  // no later group is kept either
            rx = _mm512_mask_add_ps(rx, m, rx, four);
            along = _mm512_mask_add_ps(along, m, along, alongStep);
            across = _mm512_mask_add_ps(across, m, across, acrossStep);
        }
        const V eyBefore = mul(ry, ry);
        const V eyPast = mul(sub(ry, k.dy), sub(ry, k.dy));
        const V cover = pieceCover<Avx512Lanes, M>(rx, along, across, eyBefore, eyPast, k);
        // Truncated and held to 0 .. 255 as the rows do it (out of range gives INT_MIN: 0).
        const __m512i v32 = _mm512_max_epi32(
            _mm512_cvttps_epi32(add(mul(cover, set1(255.0f)), set1(0.5f))),
            _mm512_setzero_si512());
        return _mm512_maskz_cvtusepi32_epi8(keep, v32);
    }

    // 16 / W rows at a time, W lanes each (every row of the run reaches at most W columns).
    template <int W, Mode M>
    static void rowsOf(const PieceLanes<V>& k, const SmallRun& run, uint8_t* cov, int stride) {
        constexpr int R = 16 / W;
        const __m512i lanes = W == 16 ? _mm512_setzero_si512()
                              : W == 8 ? _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1,
                                                           1, 1, 1, 1)
                                       : _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                                           3, 3, 3, 3);
        const V steps = _mm512_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f, 0.5f,
                                       1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f);
        for (int i = 0; i < run.count; i += R) {
            int n[R];
            unsigned keep = 0;
            for (int j = 0; j < R; ++j) {
                n[j] = i + j < run.count ? run.xe[i + j] - run.xs[i + j] + 1 : 0;
                if (n[j] > 0) keep |= ((1u << n[j]) - 1) << (W * j);
            }
            if (keep == 0) continue;
            const V rx = add(_mm512_permutexvar_ps(lanes, _mm512_castps128_ps512(
                                                              _mm_loadu_ps(run.rx + i))),
                             steps);
            const V ry =
                _mm512_permutexvar_ps(lanes, _mm512_castps128_ps512(_mm_loadu_ps(run.ry + i)));
            const __m128i b = bytes<W, M>(k, rx, ry, static_cast<__mmask16>(keep));
            for (int j = 0; j < R; ++j) {
                if (n[j] <= 0) continue;
                uint8_t* at = cov + (run.first + i + j) * stride + run.xs[i + j];
                if constexpr (W == 16) {
                    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_max_epu8(old, b));
                } else if constexpr (W == 8) {
                    const __m128i mine = j == 0 ? b : _mm_unpackhi_epi64(b, b);
                    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_max_epu8(old, mine));
                } else {
                    alignas(16) uint32_t four[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(four), b);
                    Sse2Lanes::merge(at, four[j], 4);
                }
            }
        }
    }

    template <Mode M>
    static void rows(const PieceLanes<V>& k, const SmallRun& run, uint8_t* cov, int stride) {
        if (run.widest <= 4)
            rowsOf<4, M>(k, run, cov, stride);
        else if (run.widest <= 8)
            rowsOf<8, M>(k, run, cov, stride);
        else
            rowsOf<16, M>(k, run, cov, stride);
    }
};

#pragma GCC diagnostic pop

}  // namespace

void smallCurveAvx512(const double* xy, int count, double r, int x0, int x1, int y0, int y1,
                      int stride, uint8_t* cov, int* spans) {
    smallCurve<SmallRows>(xy, count, r, x0, x1, y0, y1, stride, cov, spans);
}

}  // namespace ramelo::raster::poly
#endif
