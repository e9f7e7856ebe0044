#pragma once
// Writing pixels: premultiplied source-over, scalar and SSE2 side by side (SSE2 where the
// kernels' level has it, SimdLevel.h). Every product of a channel and a coverage or an alpha
// goes through one divide by 255, rounded the same way in both: (t + (t >> 8) + 128) >> 8 for
// t = x * a. The SSE2 paths give exactly the scalar results, so a picture does not depend on
// which path drew a pixel.

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "raster/SimdLevel.h"

namespace ramelo::raster {

// Premultiplied x times a / 255, rounded (per channel).
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

// Source-over of a premultiplied pixel.
inline void over(uint32_t& dst, uint32_t src) {
    dst = src + byteMul(dst, 255 - (src >> 24));
}

// Blends `premul` at coverage a (0..255) over one pixel.
inline void blendPixel(uint32_t& dst, uint32_t premul, uint32_t a) {
    over(dst, byteMul(premul, a));
}

// The same, with coverage 0 leaving the pixel alone and full coverage of an opaque colour
// replacing it.
inline void blendCovered(uint32_t& dst, uint32_t premul, uint32_t a, bool opaque) {
    if (a == 0) return;
    if (a == 255 && opaque) {
        dst = premul;
        return;
    }
    over(dst, a == 255 ? premul : byteMul(premul, a));
}

#ifdef __SSE2__
// Eight 16-bit channels times eight factors (0..255) / 255, rounded as byteMul.
inline __m128i mulDiv255(__m128i v, __m128i f) {
    const __m128i t = _mm_mullo_epi16(v, f);
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// Four pixels dp (as 32-bit lanes) with `premul` at the coverages a0..a3 (16-bit lanes 0..3
// of `a`) over them.
inline __m128i overFour(__m128i dp, __m128i colour16, __m128i a) {
    const __m128i zero = _mm_setzero_si128();
    // Each pixel's coverage over its four channels, two pixels per register.
    const __m128i aLo2 =
        _mm_unpacklo_epi64(_mm_shufflelo_epi16(a, 0x00), _mm_shufflelo_epi16(a, 0x55));
    const __m128i aHi2 =
        _mm_unpacklo_epi64(_mm_shufflelo_epi16(a, 0xAA), _mm_shufflelo_epi16(a, 0xFF));
    const __m128i sLo = mulDiv255(colour16, aLo2);  // the source at its coverage
    const __m128i sHi = mulDiv255(colour16, aHi2);
    // 255 - source alpha, over each pixel's four channels.
    const __m128i full16 = _mm_set1_epi16(255);
    const __m128i invLo =
        _mm_sub_epi16(full16, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF));
    const __m128i invHi =
        _mm_sub_epi16(full16, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF));
    const __m128i dLo = mulDiv255(_mm_unpacklo_epi8(dp, zero), invLo);
    const __m128i dHi = mulDiv255(_mm_unpackhi_epi8(dp, zero), invHi);
    return _mm_packus_epi16(_mm_add_epi16(sLo, dLo), _mm_add_epi16(sHi, dHi));
}

// Four pixels of `premul` at the coverages a0..a3 (16-bit lanes 0..3 of `a`) over dst.
inline void blendFour(uint32_t* dst, __m128i colour16, __m128i a) {
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), overFour(dp, colour16, a));
}

// The same over four different pixels anywhere, at the coverages a[0..3].
inline void blendFourAtSse2(uint32_t* const* p, uint32_t premul, const uint32_t* a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(premul)), zero);
    const __m128i cover =
        _mm_packs_epi32(_mm_setr_epi32(static_cast<int>(a[0]), static_cast<int>(a[1]),
                                       static_cast<int>(a[2]), static_cast<int>(a[3])),
                        zero);
    const __m128i dp = _mm_setr_epi32(static_cast<int>(*p[0]), static_cast<int>(*p[1]),
                                      static_cast<int>(*p[2]), static_cast<int>(*p[3]));
    const __m128i out = overFour(dp, colour16, cover);
    *p[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
    *p[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 0x55)));
    *p[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 0xAA)));
    *p[3] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 0xFF)));
}
#endif

inline void blendFourAt(uint32_t* const* p, uint32_t premul, const uint32_t* a) {
#ifdef __SSE2__
    if (simdLevel() >= SimdLevel::Sse2) {
        blendFourAtSse2(p, premul, a);
        return;
    }
#endif
    for (int i = 0; i < 4; ++i) blendPixel(*p[i], premul, a[i]);
}

// `premul` at coverage a0 over *p0 and at a1 over *p1, two different pixels anywhere, as
// blendPixel does each.
inline void blendTwo(uint32_t* p0, uint32_t* p1, uint32_t premul, uint32_t a0, uint32_t a1) {
#ifdef __SSE2__
    if (simdLevel() < SimdLevel::Sse2) {
        blendPixel(*p0, premul, a0);
        blendPixel(*p1, premul, a1);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(premul)), zero);
    const __m128i a = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(a0)),
                                         _mm_set1_epi16(static_cast<short>(a1)));
    const __m128i src = mulDiv255(colour16, a);  // the source at each coverage
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255),
                                      _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF));
    const __m128i dst =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*p0)),
                                             _mm_cvtsi32_si128(static_cast<int>(*p1))),
                          zero);
    const __m128i out = _mm_packus_epi16(_mm_add_epi16(src, mulDiv255(dst, inv)), zero);
    *p0 = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
    *p1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
#else
    blendPixel(*p0, premul, a0);
    blendPixel(*p1, premul, a1);
#endif
}

// `premul` over n pixels at the coverages cov[0..n) (0..255 each). `spare`: the row goes on
// for three more pixels that no other thread touches meanwhile, and cov[n .. n + 2] can be read.
[[gnu::always_inline]] inline void blendSpan(uint32_t* dst, const uint8_t* cov, int n,
                                             uint32_t premul, bool spare = false) {
    const bool opaque = (premul >> 24) == 255;
    int i = 0;
#ifdef __SSE2__
    if (simdLevel() < SimdLevel::Sse2) {
        for (; i < n; ++i) blendCovered(dst[i], premul, cov[i], opaque);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(premul)), zero);
    const __m128i solid = _mm_set1_epi32(static_cast<int>(premul));
    for (; i + 4 <= n; i += 4) {
        uint32_t four;
        std::memcpy(&four, cov + i, 4);
        if (four == 0) continue;
        if (four == 0xFFFFFFFFu && opaque) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), solid);
            continue;
        }
        blendFour(dst + i, colour16,
                  _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero));
    }
    // The last one to three pixels as a group of four too where the row goes on for three more
    // pixels (and cov is readable that far): at a coverage of 0 a pixel is written back as it
    // was.
    if (i < n && spare) {
        uint32_t four;
        std::memcpy(&four, cov + i, 4);
        four &= 0xFFFFFFFFu >> (8 * (4 - (n - i)));
        if (four != 0) {
            blendFour(dst + i, colour16,
                      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero));
        }
        return;
    }
#else
    (void)spare;  // a group of four pays only with SSE2
#endif
    for (; i < n; ++i) blendCovered(dst[i], premul, cov[i], opaque);
}

// Source-over of four premultiplied pixels.
inline void overFour(uint32_t* dst, const uint32_t* src) {
#ifdef __SSE2__
    if (simdLevel() < SimdLevel::Sse2) {
        for (int i = 0; i < 4; ++i) over(dst[i], src[i]);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    __m128i inv = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(sp, 24));
    inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
    const __m128i lo = mulDiv255(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi32(inv, inv));
    const __m128i hi = mulDiv255(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi32(inv, inv));
    const __m128i out = _mm_add_epi8(sp, _mm_packus_epi16(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
#else
    for (int i = 0; i < 4; ++i) over(dst[i], src[i]);
#endif
}

}  // namespace ramelo::raster
