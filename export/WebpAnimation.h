#pragma once
// An animated WebP made frame by frame.

class QImage;
class QIODevice;

namespace ramelo {

// Collects the frames of an endlessly looping animated WebP; finish() writes the file.
// Transparent pictures keep their alpha.
//
// Lossless (the default, every pixel kept exactly, also under transparency): each frame is
// encoded on a worker thread as soon as it is given, as the rectangle in which it differs from
// the frame before (the pixels that stay the same inside it made clear and blended, where all
// that changes is opaque), and finish() puts the frames together with libwebp's muxer. A frame
// the same as the one before lengthens that one. libwebp's animation encoder takes frames only
// one at a time on the caller's thread and encodes each there, so it is not used for these.
//
// Lossy, with a quality from 0 to 100: through libwebp's animation encoder, frame by frame on
// the calling thread.
class WebpAnimation {
  public:
    // `threads`: the workers for lossless frames; 0 for the machine's cores.
    WebpAnimation(int width, int height, int quality = -1, int threads = 0);
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    // False when the size is beyond WebP's 16383 x 16383, a frame has another size, or the
    // encoder fails; every later call then fails too. (A lossless frame's own failure shows at
    // a later call or at finish().)
    bool addFrame(const QImage& frame, int durationMs);
    // Writes the whole file to the device. False when no frame was added or anything failed.
    bool finish(QIODevice& device);

  private:
    struct Private;
    Private* d_;
};

}  // namespace ramelo
