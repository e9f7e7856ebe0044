// A small stroke's coverage over its whole bounds, sixteen pixels in one go, with AVX-512 (this
// file is built with its flags; CapsuleCoverage.cpp calls it only at that level).
#include "raster/CapsuleKernels.h"

#ifdef __AVX512F__
#include "raster/Lanes16_avx512.h"

namespace ramelo::raster::capsule {

namespace {

// GCC 12 reports its own AVX-512 headers' placeholder operands as maybe used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// A row's values as edge() works them out for it.
inline void rowValues(const BlockStroke& k, int row, __m512& ry, __m512& alongY, __m512& acrossY) {
    const double r = row + 0.5 - k.ay;
    ry = _mm512_set1_ps(static_cast<float>(r));
    alongY = _mm512_set1_ps(static_cast<float>(k.uy * r));
    acrossY = _mm512_set1_ps(static_cast<float>(k.ux * r));
}

// Rows y0 .. y1 of columns x0 .. x0 + 15 (Cols = 16), or two rows at a time of x0 .. x0 + 7
// (Cols = 8), sixteen pixels in one go, each covered clamp(R - d) as edge() covers it.
template <int Cols>
void blockRows(const BlockStroke& k, int x0, int y0, int y1, uint8_t* cov) {
    const __m512 zero = _mm512_setzero_ps(), scale = _mm512_set1_ps(255.0f);
    const __m512 cols = laneColumns<Cols>();
    const __m512 rx = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(x0 - k.ax)), cols);
    const __m512 ux = _mm512_set1_ps(static_cast<float>(k.ux));
    const __m512 uy = _mm512_set1_ps(static_cast<float>(k.uy));
    const __m512 alongX = _mm512_mul_ps(ux, rx), acrossX = _mm512_mul_ps(uy, rx);
    const __m512 len = _mm512_set1_ps(k.len), R = _mm512_set1_ps(k.R);
    const __m512 exPast = _mm512_sub_ps(rx, _mm512_set1_ps(k.dx));
    const __m512 ex2Past = _mm512_mul_ps(exPast, exPast), ex2Before = _mm512_mul_ps(rx, rx);
    const __m512 dy = _mm512_set1_ps(k.dy);
    const __mmask16 body = k.body ? 0xFFFF : 0;
    constexpr int kRowsAtOnce = 16 / Cols;
    for (int y = y0; y <= y1; y += kRowsAtOnce, cov += 16) {
        __m512 ry, alongY, acrossY;
        rowValues(k, y, ry, alongY, acrossY);
        if constexpr (Cols == 8) {
            __m512 ry1, alongY1, acrossY1;
            rowValues(k, y + 1, ry1, alongY1, acrossY1);
            ry = _mm512_mask_blend_ps(0xFF00, ry, ry1);
            alongY = _mm512_mask_blend_ps(0xFF00, alongY, alongY1);
            acrossY = _mm512_mask_blend_ps(0xFF00, acrossY, acrossY1);
        }
        const __m512 along = _mm512_add_ps(alongX, alongY);
        const __mmask16 ahead = body & _mm512_cmp_ps_mask(along, zero, _CMP_GE_OQ);
        const __mmask16 inBody = ahead & _mm512_cmp_ps_mask(along, len, _CMP_LE_OQ);
        const __m512 across = _mm512_abs_ps(_mm512_sub_ps(acrossY, acrossX));
        // Beyond the ends: the distance to the nearer end point.
        const __m512 ey = _mm512_mask_sub_ps(ry, ahead, ry, dy);
        const __m512 ex2 = _mm512_mask_blend_ps(ahead, ex2Before, ex2Past);
        const __m512 capD = _mm512_sqrt_ps(_mm512_add_ps(ex2, _mm512_mul_ps(ey, ey)));
        const __m512 d = _mm512_mask_blend_ps(inBody, capD, across);
        __m512 a = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(R, d), scale), _mm512_set1_ps(0.5f));
        a = _mm512_min_ps(_mm512_max_ps(a, zero), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cov),
                         _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(a)));
    }
}

}  // namespace

void blockAvx512(const BlockStroke& k, int x0, int y0, int y1, bool narrow, uint8_t* cov) {
    if (narrow)
        blockRows<8>(k, x0, y0, y1, cov);
    else
        blockRows<16>(k, x0, y0, y1, cov);
}

#pragma GCC diagnostic pop

}  // namespace ramelo::raster::capsule
#endif
