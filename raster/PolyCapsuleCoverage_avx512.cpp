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

// Four groups of four (SmallGroups in PolyCapsuleKernels.h).
struct SmallLanes : Avx512Lanes {
    static constexpr int kSlots = 4;
    static V steps() {
        return _mm512_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f,
                              3.5f, 0.5f, 1.5f, 2.5f, 3.5f);
    }
    static V spread(const float* a) {
        const __m512i lanes = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        return _mm512_permutexvar_ps(lanes, _mm512_castps128_ps512(_mm_loadu_ps(a)));
    }
    static M slotMask(unsigned bits) {
        return static_cast<M>((bits & 1 ? 0x000Fu : 0u) | (bits & 2 ? 0x00F0u : 0u) |
                              (bits & 4 ? 0x0F00u : 0u) | (bits & 8 ? 0xF000u : 0u));
    }
    // Each lane truncated and held to 0 .. 255 as the rows of four do it (a conversion out of
    // range gives INT_MIN, which becomes 0); group s into cov[s].
    static void merge(V a, uint8_t* const* cov, const int* n) {
        const __m512i v32 = _mm512_max_epi32(_mm512_cvttps_epi32(a), _mm512_setzero_si512());
        alignas(16) uint32_t bytes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm512_cvtusepi32_epi8(v32));
        for (int s = 0; s < kSlots; ++s)
            if (n[s] > 0) Sse2Lanes::merge(cov[s], bytes[s], n[s]);
    }
};

#pragma GCC diagnostic pop

}  // namespace

void smallCurveAvx512(const double* xy, int count, double r, int x0, int x1, int y0, int y1,
                      int stride, uint8_t* cov, int* spans) {
    smallCurve<SmallLanes>(xy, count, r, x0, x1, y0, y1, stride, cov, spans);
}

}  // namespace ramelo::raster::poly
#endif
