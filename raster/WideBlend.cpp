#include "raster/WideBlend.h"

#ifdef RAMELO_WIDE_LANES
namespace ramelo::raster {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// overFour() in each 128-bit lane: four pixels a lane, the coverages spread over their
// channels as 16-bit factors. A coverage of 0 leaves its pixel as it was (source 0, factor 255).
__attribute__((target("avx512f,avx512bw,avx512vl"))) void blendSpanSixteen(uint32_t* dst,
                                                                          const uint8_t* cov,
                                                                          int n,
                                                                          uint32_t premul) {
    const __mmask16 mask = static_cast<__mmask16>((1u << n) - 1);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i dp = _mm512_maskz_loadu_epi32(mask, dst);
    // Each pixel's coverage in both halves of its 32-bit lane, then over its four channels.
    const __m512i a32 = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(mask, cov));
    const __m512i a2 = _mm512_or_si512(a32, _mm512_slli_epi32(a32, 16));
    const __m512i aLo = _mm512_unpacklo_epi32(a2, a2), aHi = _mm512_unpackhi_epi32(a2, a2);
    const __m512i colour16 =
        _mm512_unpacklo_epi8(_mm512_set1_epi32(static_cast<int>(premul)), zero);
    const __m512i sLo = mulDiv255(colour16, aLo);  // the source at its coverage
    const __m512i sHi = mulDiv255(colour16, aHi);
    // 255 - source alpha, over each pixel's four channels.
    const __m512i full16 = _mm512_set1_epi16(255);
    const __m512i invLo = _mm512_sub_epi16(
        full16, _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(sLo, 0xFF), 0xFF));
    const __m512i invHi = _mm512_sub_epi16(
        full16, _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(sHi, 0xFF), 0xFF));
    const __m512i dLo = mulDiv255(_mm512_unpacklo_epi8(dp, zero), invLo);
    const __m512i dHi = mulDiv255(_mm512_unpackhi_epi8(dp, zero), invHi);
    _mm512_mask_storeu_epi32(
        dst, mask,
        _mm512_packus_epi16(_mm512_add_epi16(sLo, dLo), _mm512_add_epi16(sHi, dHi)));
}

#pragma GCC diagnostic pop

}  // namespace ramelo::raster
#endif
