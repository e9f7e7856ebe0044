/*
 * Reduces a picture to at most 256 colours and writes it as a single-image GIF. reduceColours()
 * first tries to keep the colours as they are; only when a 257th turns up does it fall back to a
 * median cut, whose entries are then averaged. writeGif() passes the result to giflib row by row.
 * An empty palette is the sign of failure between the two, while a picture that cannot be
 * converted throws std::bad_alloc.
 */
#include "export/GifWriter.h"

#include <QHash>
#include <QIODevice>
#include <array>
#include <memory>
#include <mutex>
#include <new>

#include "export/GifSupport.h"
#include "export/ImageConversion.h"

namespace ramelo {

namespace {

constexpr int kMaxColours = 256;

// Exact palette of a picture with at most 256 colours; false when it has more.
bool exactPalette(const QImage& rgb, IndexedPicture& out) {
    QHash<uint32_t, uint8_t> indexOf;
    for (int y = 0; y < rgb.height(); ++y) {
        const uint8_t* row = rgb.constScanLine(y);
        uint8_t* dst = out.indices.data() + size_t(y) * size_t(rgb.width());
        for (int x = 0; x < rgb.width(); ++x) {
            const uint32_t c = uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                               uint32_t(row[3 * x + 2]);
            auto it = indexOf.constFind(c);
            if (it == indexOf.constEnd()) {
                // Tested before the insertion, so indices stay within 0 to 255 and fit a byte.
                // Entries are numbered in order of first appearance: the fourth new colour gets
                // index 3.
                if (out.palette.size() == kMaxColours) {
                    return false;
                }
                it = indexOf.insert(c, uint8_t(out.palette.size()));
                out.palette.push_back(c);
            }
            dst[x] = *it;
        }
    }
    return true;
}

// giflib's median cut, then each entry moved to the mean of its pixels: giflib cuts on five
// bits a channel and would otherwise turn white into (248, 248, 248).
bool medianCutPalette(const QImage& rgb, IndexedPicture& out) {
    const size_t n = size_t(rgb.width()) * size_t(rgb.height());
    std::vector<GifByteType> r(n), g(n), b(n);
    for (int y = 0; y < rgb.height(); ++y) {
        const uint8_t* row = rgb.constScanLine(y);
        const size_t base = size_t(y) * size_t(rgb.width());
        for (int x = 0; x < rgb.width(); ++x) {
            r[base + x] = row[3 * x];
            g[base + x] = row[3 * x + 1];
            b[base + x] = row[3 * x + 2];
        }
    }
    int size = kMaxColours;
    std::array<GifColorType, kMaxColours> map{};
    // giflib's median cut sorts with a comparison that reads a static variable: two cuts at
    // once on two threads spoil each other's palettes.
    static std::mutex quantizing;
    const std::lock_guard lock(quantizing);
    // `size` goes in as the most entries wanted and comes back as the number made; the index of
    // each pixel lands in out.indices, over whatever exactPalette() left there.
    if (GifQuantizeBuffer(unsigned(rgb.width()), unsigned(rgb.height()), &size, r.data(), g.data(),
                          b.data(), out.indices.data(), map.data()) != GIF_OK) {
        return false;
    }
    std::array<std::array<uint64_t, 4>, kMaxColours> sums{};  // r, g, b, count
    for (size_t i = 0; i < n; ++i) {
        auto& s = sums[out.indices[i]];
        s[0] += r[i];
        s[1] += g[i];
        s[2] += b[i];
        s[3] += 1;
    }
    out.palette.resize(size_t(size));
    for (int i = 0; i < size; ++i) {
        const auto& s = sums[size_t(i)];
        // An entry no pixel uses has no mean and would divide by zero, so it keeps giflib's
        // colour.
        if (s[3] == 0) {
            out.palette[size_t(i)] = uint32_t(map[size_t(i)].Red) << 16 |
                                     uint32_t(map[size_t(i)].Green) << 8 | map[size_t(i)].Blue;
            continue;
        }
        // Adding half the count rounds to the nearest: a channel sum of 5 over 2 pixels gives (5 +
        // 1) / 2 = 3 rather than 2.
        const auto mean = [&](int c) { return uint32_t((s[size_t(c)] + s[3] / 2) / s[3]); };
        out.palette[size_t(i)] = mean(0) << 16 | mean(1) << 8 | mean(2);
    }
    return true;
}

}  // namespace

IndexedPicture reduceColours(const QImage& image) {
    const QImage rgb = convertedOnThisThread(image, QImage::Format_RGB888);
    // A null result from a real picture is taken as lack of memory; a null picture goes on and
    // yields an empty palette.
    if (rgb.isNull() && !image.isNull()) throw std::bad_alloc();
    IndexedPicture out;
    out.width = rgb.width();
    out.height = rgb.height();
    out.indices.resize(size_t(out.width) * size_t(out.height));
    if (exactPalette(rgb, out)) {
        return out;
    }
    // exactPalette() gave up with 256 entries already in the palette.
    out.palette.clear();
    if (!medianCutPalette(rgb, out)) {
        return {};
    }
    return out;
}

bool writeGif(const QImage& image, QIODevice& device) {
    if (image.isNull() || image.width() > 65535 || image.height() > 65535) {
        return false;
    }
    const IndexedPicture picture = reduceColours(image);
    if (picture.palette.empty()) {
        return false;
    }
    const gif::ColourMap map = gif::colourMap(picture.palette);
    if (!map) {
        return false;
    }

    int error = 0;
    GifFileType* gif = EGifOpen(&device, gif::writeToDevice, &error);
    if (!gif) {
        return false;
    }
    bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map.get()) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < picture.height; ++y) {
        // The cast is there because EGifPutLine() takes a non-const pointer, while `picture` is
        // const.
        auto* row =
            const_cast<GifByteType*>(picture.indices.data() + size_t(y) * size_t(picture.width));
        ok = EGifPutLine(gif, row, picture.width) == GIF_OK;
    }
    // Closing writes the trailer and frees the handle, also after a failure.
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    return ok && closed;
}

}  // namespace ramelo
