#pragma once
// Sixteen single-precision lanes with AVX-512, for the kernels written once for every lane type
// (SquareShare.h), and the columns' centres of a block of pixels. Only for the files built
// with the AVX-512 flags.

#ifdef __AVX512F__
#include <immintrin.h>

namespace ramelo::raster {

namespace {

// GCC 12 reports its own AVX-512 headers' placeholder operands as maybe used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct Avx512Lanes {
    using V = __m512;
    using M = __mmask16;
    static V set1(float a) { return _mm512_set1_ps(a); }
    static V add(V a, V b) { return _mm512_add_ps(a, b); }
    static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
    static V min(V a, V b) { return _mm512_min_ps(a, b); }
    static V max(V a, V b) { return _mm512_max_ps(a, b); }
    static M greater(V a, V b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    static M less(V a, V b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    static V select(M m, V yes, V no) { return _mm512_mask_blend_ps(m, no, yes); }
};

// The centres of the lanes' columns, relative to the block's first column: two rows of eight
// columns (Cols = 8) or one row of sixteen.
template <int Cols>
inline __m512 laneColumns() {
    static_assert(Cols == 8 || Cols == 16);
    if constexpr (Cols == 8) {
        return _mm512_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 0.5f, 1.5f, 2.5f,
                              3.5f, 4.5f, 5.5f, 6.5f, 7.5f);
    } else {
        return _mm512_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f,
                              11.5f, 12.5f, 13.5f, 14.5f, 15.5f);
    }
}

#pragma GCC diagnostic pop

}  // namespace

}  // namespace ramelo::raster
#endif
