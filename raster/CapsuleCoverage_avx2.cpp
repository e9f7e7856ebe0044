// A small stroke's coverage over its whole bounds, eight pixels in one go, with AVX2 (this file
// is built with its flags; CapsuleCoverage.cpp calls it only at that level).
#include "raster/CapsuleKernels.h"

#ifdef __AVX2__
#include <immintrin.h>

namespace ramelo::raster::capsule {

namespace {

// Eight columns of a block from its first column x0 + first: what stays the same on every row.
struct Columns {
    __m256 rx, alongX, acrossX, ex2Past, ex2Before;

    Columns(const BlockStroke& k, int x0, int first) {
        rx = _mm256_add_ps(
            _mm256_set1_ps(static_cast<float>(x0 - k.ax)),
            _mm256_add_ps(_mm256_set1_ps(static_cast<float>(first)),
                          _mm256_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f)));
        alongX = _mm256_mul_ps(_mm256_set1_ps(static_cast<float>(k.ux)), rx);
        acrossX = _mm256_mul_ps(_mm256_set1_ps(static_cast<float>(k.uy)), rx);
        const __m256 exPast = _mm256_sub_ps(rx, _mm256_set1_ps(k.dx));
        ex2Past = _mm256_mul_ps(exPast, exPast);
        ex2Before = _mm256_mul_ps(rx, rx);
    }
};

// Row `row` of the eight columns into cov[0 .. 8), each covered clamp(R - d) as the AVX-512
// block and the rows cover it (the same operations in the same order).
inline void rowOfEight(const BlockStroke& k, const Columns& c, int row, uint8_t* cov) {
    const __m256 zero = _mm256_setzero_ps(), scale = _mm256_set1_ps(255.0f);
    const double r = row + 0.5 - k.ay;
    const __m256 ry = _mm256_set1_ps(static_cast<float>(r));
    const __m256 alongY = _mm256_set1_ps(static_cast<float>(k.uy * r));
    const __m256 acrossY = _mm256_set1_ps(static_cast<float>(k.ux * r));
    const __m256 body = _mm256_castsi256_ps(_mm256_set1_epi32(k.body ? -1 : 0));
    const __m256 along = _mm256_add_ps(c.alongX, alongY);
    const __m256 ahead = _mm256_and_ps(body, _mm256_cmp_ps(along, zero, _CMP_GE_OQ));
    const __m256 inBody =
        _mm256_and_ps(ahead, _mm256_cmp_ps(along, _mm256_set1_ps(k.len), _CMP_LE_OQ));
    const __m256 across = _mm256_and_ps(_mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)),
                                        _mm256_sub_ps(acrossY, c.acrossX));
    // Beyond the ends: the distance to the nearer end point.
    const __m256 ey = _mm256_blendv_ps(ry, _mm256_sub_ps(ry, _mm256_set1_ps(k.dy)), ahead);
    const __m256 ex2 = _mm256_blendv_ps(c.ex2Before, c.ex2Past, ahead);
    const __m256 capD = _mm256_sqrt_ps(_mm256_add_ps(ex2, _mm256_mul_ps(ey, ey)));
    const __m256 d = _mm256_blendv_ps(capD, across, inBody);
    __m256 a = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(k.R), d), scale),
                             _mm256_set1_ps(0.5f));
    a = _mm256_min_ps(_mm256_max_ps(a, zero), scale);
    const __m256i v32 = _mm256_cvttps_epi32(a);
    const __m128i v16 =
        _mm_packs_epi32(_mm256_castsi256_si128(v32), _mm256_extracti128_si256(v32, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cov), _mm_packus_epi16(v16, v16));
}

}  // namespace

void blockAvx2(const BlockStroke& k, int x0, int y0, int y1, bool narrow, uint8_t* cov) {
    const Columns left(k, x0, 0);
    if (narrow) {
        for (int y = y0; y <= y1; ++y, cov += 8) rowOfEight(k, left, y, cov);
        return;
    }
    const Columns right(k, x0, 8);
    for (int y = y0; y <= y1; ++y, cov += 16) {
        rowOfEight(k, left, y, cov);
        rowOfEight(k, right, y, cov + 8);
    }
}

}  // namespace ramelo::raster::capsule
#endif
