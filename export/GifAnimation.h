#pragma once
// An animated GIF written frame by frame through giflib.

#include <QHash>
#include <QImage>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "export/WorkerPool.h"

class QIODevice;

namespace ramelo {

// Writes an endlessly looping GIF to a device, one frame at a time. Every frame uses one global
// palette fitted to a given picture (reduceColours of GifWriter.h); each pixel takes the nearest
// entry (by the sum of squared channel differences; alpha ignored), so a picture of at most 256
// colours comes out exactly. A frame is stored as the rectangle that changed since the frame
// before, drawn over it. GIF counts time in hundredths of a second: a duration is rounded to
// the nearest one, at least one.
//
// With more than one thread, each frame's pixels are matched to the palette on a worker as soon
// as the frame is given, a few frames ahead of giflib, which writes them in order on the
// calling thread; the file is the same byte for byte.
class GifAnimation {
  public:
    // `threads`: the workers that match pixels to the palette; 0 for the machine's cores.
    GifAnimation(QIODevice& device, const QImage& fitTo, int threads = 1);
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
    // The palette index of every pixel of the frame, row by row; `cache` holds the colours
    // matched so far. Throws std::bad_alloc.
    std::vector<uint8_t> indicesOf(const QImage& frame, QHash<uint32_t, uint8_t>& cache) const;
    uint8_t nearest(uint32_t rgb, QHash<uint32_t, uint8_t>& cache) const;
    // Writes one frame's indices as the rectangle that changed.
    bool writeFrame(std::vector<uint8_t> current, int durationMs);
    // Writes the frames matched on the workers until at most `keep` wait.
    bool writeWaiting(size_t keep);

    struct Waiting {
        std::future<std::vector<uint8_t>> indices;
        int durationMs;
    };

    QIODevice& device_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> palette_;  // 0xRRGGBB
    QHash<uint32_t, uint8_t> indexOf_;
    std::vector<uint8_t> previous_;  // the indices of the frame before
    void* gif_ = nullptr;            // GifFileType
    bool failed_ = false;
    int frames_ = 0;
    std::deque<Waiting> waiting_;  // given to the workers, not yet written
    size_t ahead_ = 1;
    std::unique_ptr<TaskQueue> workers_;  // last: gone first, before what its tasks read
};

}  // namespace ramelo
