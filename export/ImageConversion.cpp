/*
 * Fills one preallocated picture from small converted strips, then copies over the metadata, which
 * strips made from bare pixel memory do not carry.
 */
#include "export/ImageConversion.h"

#include <QColorSpace>
#include <algorithm>
#include <cstring>

namespace ramelo {

namespace {

// Qt converts a picture of up to twice this many pixels on the calling thread.
constexpr int kStripPixels = 1 << 16;

}  // namespace

QImage convertedOnThisThread(const QImage& image, QImage::Format format) {
    // Ruling out a null picture here also keeps the width above zero for the division below.
    if (image.isNull() || image.format() == format) return image;
    QImage out(image.size(), format);
    if (out.isNull()) return QImage();
    const int width = image.width();
    // A width of 3000 gives 21 rows a strip; above 65536 the quotient is 0, so one row is the
    // minimum.
    const int rows = std::max(1, kStripPixels / width);
    // Bits rounded up to whole bytes, without scan line padding: 10 pixels at depth 1 take 2.
    const size_t rowBytes = (size_t(width) * size_t(out.depth()) + 7) / 8;
    for (int y = 0; y < image.height(); y += rows) {
        const int n = std::min(rows, image.height() - y);
        const QImage strip(image.constScanLine(y), width, n, image.bytesPerLine(), image.format());
        const QImage piece = strip.convertToFormat(format);
        if (piece.isNull()) return QImage();
        for (int i = 0; i < n; ++i)
            std::memcpy(out.scanLine(y + i), piece.constScanLine(i), rowBytes);
    }
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    out.setOffset(image.offset());
    out.setColorSpace(image.colorSpace());
    for (const QString& key : image.textKeys()) out.setText(key, image.text(key));
    return out;
}

}  // namespace ramelo
