/*
 * Sorts a sprite's pixels into groups of four once, when the stamp is made, so that blit() can
 * skip or copy whole groups and blend the rest. Groups are counted from the sprite's left edge,
 * wherever it lands, and blit() clips to the picture's width and the band's rows.
 */
#include "raster/Stamp.h"

#include <algorithm>
#include <cstring>

#include "raster/Blend.h"

namespace ramelo::raster {

// `rows` is sized from the member `image`, which is declared first and so already holds the
// picture; `img` has been moved from.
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
            // The masks have 32 bits, so groups from pixel 128 on get no flag and are blended;
            // first and last still cover them.
            if (g < 32) {
                if (allOpaque) r.opaque |= 1u << g;
                if (allClear) r.clear |= 1u << g;
            }
        }
    }
}

void blit(QImage& view, int top, const Stamp& stamp, int ix, int iy) {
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
        // Single pixels up to the sprite's next group boundary, as the flags hold for whole groups
        // only: with ix = -6 and r.first = 0, sx starts at 6, pixels 6 and 7 go singly and groups
        // begin at 8.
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
