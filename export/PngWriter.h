#pragma once
// Writing a picture as a PNG file, quickly: opaque pictures as 8-bit RGB, others as 8-bit RGBA
// (not premultiplied), the rows with one fixed filter, and compressed by libdeflate in one go,
// or, for a large picture, in strips on several threads through zlib, each strip ended on a
// byte boundary so that the strips join into one zlib stream.
//
// The tree pictures are flat areas with antialiased edges: the filter "None" gave the smallest
// files of the five filters and of a per-row choice on every preset measured, and costs
// nothing; only zlib's run-length strategy (the fast level's strips) wants "Up".

#include <QString>
#include <optional>

class QImage;
class QIODevice;

namespace ramelo {

// How hard the compressor works. Fast is the fastest setting, some 15 % smaller than Qt's PNG
// writer on opaque tree pictures but up to 5 % larger on transparent ones; Default, a little
// slower, was no larger than Qt's on any picture measured; Small takes many times longer for
// files a few per cent smaller.
enum class PngLevel { Fast, Default, Small };

// "fast", "default" or "small", in any letter case; nothing for any other text.
std::optional<PngLevel> pngLevelFor(const QString& name);

struct PngOptions {
    PngLevel level = PngLevel::Default;
    // Threads a large picture's strips are compressed on; 0 for the machine's cores. The file
    // is the same byte for byte whatever the number.
    int threads = 0;
};

// Writes `image` to `device` as a PNG file. The file decodes to the picture's pixels exactly:
// RGB where every pixel is opaque, otherwise RGBA as QImage::Format_RGBA8888 holds them.
// False when the picture is empty or the device fails; std::bad_alloc when the buffers cannot
// be allocated.
bool writePng(const QImage& image, QIODevice& device, const PngOptions& options = {});

// Whether writePng compresses a picture of this size in strips (the same for every level).
bool pngUsesStrips(int width, int height, bool opaque);

}  // namespace ramelo
