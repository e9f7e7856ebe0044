#pragma once
// Writing a picture as a GIF file through giflib; Qt has no GIF writer.

#include <QImage>
#include <cstdint>
#include <vector>

class QIODevice;

namespace ramelo {

// A picture reduced to at most 256 colours: one palette index per pixel, row by row.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<uint8_t> indices;
};

// Reduces the picture (its alpha ignored) to at most 256 colours. A picture of 256 colours or
// fewer keeps every colour exactly. Any other gets giflib's median-cut palette, each entry then
// moved to the mean of the pixels that map to it; no dithering, so flat areas stay flat.
// Throws std::bad_alloc when the picture's copy cannot be allocated.
IndexedPicture reduceColours(const QImage& image);

// Writes the picture as a GIF image to the device. False when giflib or the device fails, or the
// picture is empty or larger than GIF's 65535 x 65535.
bool writeGif(const QImage& image, QIODevice& device);

}  // namespace ramelo
