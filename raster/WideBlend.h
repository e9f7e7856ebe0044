#pragma once
// Writing up to sixteen pixels in one go where the processor has AVX-512: the same steps as the
// SSE2 paths of Blend.h in each 128-bit lane, so the same bytes.

#include <cstdint>

#include "raster/WideLanes.h"

namespace ramelo::raster {

#ifdef RAMELO_WIDE_LANES
// GCC 12 reports its own AVX-512 headers' placeholder operands as used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// Thirty-two 16-bit channels times their factors (0..255) / 255, rounded as byteMul.
__attribute__((target("avx512f,avx512bw"))) inline __m512i mulDiv255(__m512i v, __m512i f) {
    const __m512i t = _mm512_mullo_epi16(v, f);
    return _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), _mm512_set1_epi16(0x80)),
        8);
}

#pragma GCC diagnostic pop

// `premul` over the n pixels dst[0 .. n) (1 <= n <= 16) at the coverages cov[0 .. n), as
// blendSpan() does them; nothing beyond the n pixels and coverages is read or written. Only
// where hasWideLanes().
void blendSpanSixteen(uint32_t* dst, const uint8_t* cov, int n, uint32_t premul);
#endif

}  // namespace ramelo::raster
