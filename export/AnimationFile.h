#pragma once
// Writing a moving picture frame by frame: an animated GIF (giflib), an animated WebP
// (libwebp's animation encoder) or a numbered sequence of PNG files. Frames go to the encoder
// as they come; none is kept beyond what the format's encoder needs.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "export/PngWriter.h"
#include "export/ReplacingFile.h"

namespace ramelo {

enum class AnimationFormat { Gif, Webp, PngFrames };

// The format named by the extension of `path`, in any letter case: ".gif", ".webp", ".png"
// (numbered frames). Nothing for any other extension.
std::optional<AnimationFormat> animationFormatFor(const QString& path);

// The largest side an animated WebP can have.
constexpr int kMaxWebpSide = 16383;

struct AnimationOptions {
    // WebP: lossless when negative, otherwise lossy at this quality (0 to 100).
    int quality = -1;
    // PNG frames: the file name of frame `index` (1, 2, ...). Required for PngFrames.
    std::function<QString(int index)> framePath;
    // PNG frames: how they are compressed.
    PngOptions png;
    // GIF and lossless WebP: the threads the frames are prepared on (matched to the palette,
    // encoded); 0 for the machine's cores.
    int threads = 0;
};

// Receives the frames of one animation in order. GIF and WebP go to a temporary file in the
// target's folder that replaces the target only when finish() succeeds: a writer destroyed
// before that (a failure, a stop) leaves no file behind and an old file untouched. PNG frames
// are each saved as a picture is, whole or not at all.
class AnimationWriter {
  public:
    virtual ~AnimationWriter() = default;
    // The next frame, shown for `durationMs` milliseconds. Every frame has the size of the one
    // the writer was opened with. Throws PictureSaveError.
    virtual void addFrame(const QImage& frame, int durationMs) = 0;
    // Completes the file. Throws PictureSaveError.
    virtual void finish() = 0;
};

// Opens a writer for `path` in `format`. `lastFrame` is the final picture of the animation:
// the GIF's one palette is fitted to it, so that the colours of the finished tree are exact
// where it has at most 256 and no colour flickers from frame to frame. Throws PictureSaveError
// when the file cannot be created or the picture is too large for the format.
std::unique_ptr<AnimationWriter> openAnimation(const QString& path, AnimationFormat format,
                                               const QImage& lastFrame,
                                               const AnimationOptions& options = {});

}  // namespace ramelo
