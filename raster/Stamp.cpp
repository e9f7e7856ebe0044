#include "raster/Stamp.h"

#include <algorithm>
#include <cstring>

#include "raster/Blend.h"
#include "raster/WideBlend.h"
#include "raster/WideLanes.h"

namespace ramelo::raster {

namespace {

#ifdef RAMELO_WIDE_LANES
// GCC 12 reports its own AVX-512 headers' placeholder operands as used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// Source-over of the premultiplied pixels of `mask` among sixteen, as overFour() does four:
// the same steps in each 128-bit lane. The pixels outside the mask are neither read nor written.
__attribute__((target("avx512f,avx512bw"))) void overSixteen(uint32_t* dst, const uint32_t* src,
                                                             __mmask16 mask) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i sp = _mm512_maskz_loadu_epi32(mask, src);
    const __m512i dp = _mm512_maskz_loadu_epi32(mask, dst);
    __m512i inv = _mm512_sub_epi32(_mm512_set1_epi32(255), _mm512_srli_epi32(sp, 24));
    inv = _mm512_or_si512(inv, _mm512_slli_epi32(inv, 16));
    const __m512i lo = mulDiv255(_mm512_unpacklo_epi8(dp, zero), _mm512_unpacklo_epi32(inv, inv));
    const __m512i hi = mulDiv255(_mm512_unpackhi_epi8(dp, zero), _mm512_unpackhi_epi32(inv, inv));
    _mm512_mask_storeu_epi32(dst, mask, _mm512_add_epi8(sp, _mm512_packus_epi16(lo, hi)));
}

#pragma GCC diagnostic pop
#endif

}  // namespace

BlitLanes widestBlitLanes() {
#ifdef RAMELO_WIDE_LANES
    static const BlitLanes widest = hasWideLanes() ? BlitLanes::Sixteen : BlitLanes::Four;
    return widest;
#else
    return BlitLanes::Four;
#endif
}

Stamp::Stamp(QImage img) : image(std::move(img)), rows(static_cast<size_t>(image.height())) {
    const int groups = image.width() / 4;
    for (int y = 0; y < image.height(); ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        Row& r = rows[static_cast<size_t>(y)];
        for (int g = 0; g < groups; ++g) {
            bool allOpaque = true, allClear = true;
            for (int i = 0; i < 4; ++i) {
                const uint32_t a = px[g * 4 + i] >> 24;
                allOpaque = allOpaque && a == 255;
                allClear = allClear && px[g * 4 + i] == 0;
            }
            if (!allClear) {
                if (r.first > r.last) r.first = g;
                r.last = g;
            }
            if (g < 32) {
                if (allOpaque) r.opaque |= 1u << g;
                if (allClear) r.clear |= 1u << g;
            }
        }
    }
}

void blit(QImage& view, int top, const Stamp& stamp, int ix, int iy, BlitLanes lanes) {
    (void)lanes;  // without AVX-512 every way is four at a time
    const QImage& sprite = stamp.image;
    const int x0 = std::max(ix, 0);
    const int x1 = std::min(ix + sprite.width(), view.width());
    const int y0 = std::max(iy, top);
    const int y1 = std::min(iy + sprite.height(), top + view.height());
    if (x0 >= x1) return;
    uchar* dbits = view.bits();
    const qsizetype dbpl = view.bytesPerLine();
    const uchar* sbits = sprite.constBits();
    const qsizetype sbpl = sprite.bytesPerLine();
    for (int y = y0; y < y1; ++y) {
        const Stamp::Row& r = stamp.rows[static_cast<size_t>(y - iy)];
        if (r.first > r.last) continue;
        // Sprite columns sx .. end - 1; the picture column is ix + sx (never left of 0).
        int sx = std::max(x0 - ix, r.first * 4);
        const int end = std::min(x1 - ix, (r.last + 1) * 4);
        const auto* src = reinterpret_cast<const uint32_t*>(sbits + (y - iy) * sbpl);
        auto* row = reinterpret_cast<uint32_t*>(dbits + (y - top) * dbpl);
#ifdef RAMELO_WIDE_LANES
        // A row of a small stamp (a leaf of the usual sizes) in one go.
        if (lanes == BlitLanes::Sixteen && end - sx <= 16) {
            if (sx < end)
                overSixteen(row + ix + sx, src + sx, static_cast<__mmask16>((1u << (end - sx)) - 1));
            continue;
        }
#endif
        for (; sx < end && (sx & 3); ++sx) over(row[ix + sx], src[sx]);
        for (; sx + 4 <= end; sx += 4) {
            const int g = sx >> 2;
            const uint32_t bit = g < 32 ? 1u << g : 0u;
            if (r.clear & bit) continue;
            if (r.opaque & bit) {
                std::memcpy(&row[ix + sx], src + sx, 16);
                continue;
            }
            overFour(&row[ix + sx], src + sx);
        }
        for (; sx < end; ++sx) over(row[ix + sx], src[sx]);
    }
}

}  // namespace ramelo::raster
