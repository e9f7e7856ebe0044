#pragma once
// An animated GIF written frame by frame through giflib.

#include <QHash>
#include <QImage>
#include <cstdint>
#include <vector>

class QIODevice;

namespace ramelo {

// Writes an endlessly looping GIF to a device, one frame at a time. Every frame uses one global
// palette fitted to a given picture (reduceColours of GifWriter.h); each pixel takes the nearest
// entry (by the sum of squared channel differences; alpha ignored), so a picture of at most 256
// colours comes out exactly. A frame is stored as the rectangle that changed since the frame
// before, drawn over it. GIF counts time in hundredths of a second: a duration is rounded to
// the nearest one, at least one.
class GifAnimation {
  public:
    GifAnimation(QIODevice& device, const QImage& fitTo);
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // False when the picture to fit was empty or larger than GIF's 65535 x 65535, a frame has
    // another size, or giflib or the device fails; every later call then fails too.
    bool addFrame(const QImage& frame, int durationMs);
    // Writes the trailer. False when no frame was added or anything failed.
    bool finish();

    const std::vector<uint32_t>& palette() const { return palette_; }

  private:
    bool start();
    uint8_t nearest(uint32_t rgb);

    QIODevice& device_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> palette_;  // 0xRRGGBB
    QHash<uint32_t, uint8_t> indexOf_;
    std::vector<uint8_t> previous_;  // the indices of the frame before
    std::vector<uint8_t> current_;
    void* gif_ = nullptr;  // GifFileType
    bool failed_ = false;
    int frames_ = 0;
};

}  // namespace ramelo
