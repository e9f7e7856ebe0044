#pragma once
// An animated WebP made frame by frame through libwebp's animation encoder.

class QImage;
class QIODevice;

namespace ramelo {

// Collects the frames of an endlessly looping animated WebP: each frame is handed to libwebp's
// animation encoder as it comes, which keeps only what it has encoded; finish() writes the file.
// Lossless by default (every pixel kept exactly, also under transparency); with a quality from
// 0 to 100 lossy. Transparent pictures keep their alpha.
class WebpAnimation {
  public:
    WebpAnimation(int width, int height, int quality = -1);
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    // False when the size is beyond WebP's 16383 x 16383, a frame has another size, or the
    // encoder fails; every later call then fails too.
    bool addFrame(const QImage& frame, int durationMs);
    // Writes the whole file to the device. False when no frame was added or anything failed.
    bool finish(QIODevice& device);

  private:
    struct Private;
    Private* d_;
};

}  // namespace ramelo
