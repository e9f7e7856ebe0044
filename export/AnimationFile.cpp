/*
 * Gives the GIF, WebP and PNG outputs one common way to take frames and turns their failures into
 * PictureSaveError. openAnimation() picks the writer; the caller then passes the frames in order
 * and calls finish(), which for GIF and WebP is the step that puts the result at the target path.
 * Those two encoders answer only true or false, so AnimationFile holds the output and finds the
 * cause to report. PNG frames are saved at once in addFrame(), which leaves finish() nothing to
 * do.
 */
#include "export/AnimationFile.h"

#include "export/GifAnimation.h"
#include "export/PictureFile.h"
#include "export/WebpAnimation.h"

namespace ramelo {

namespace {

[[noreturn]] void fail(SaveFailure::Kind kind, const QString& path, const QString& cause = {}) {
    throw PictureSaveError(SaveFailure{kind, path, cause});
}

[[noreturn]] void failEncoding(const QString& path) {
    fail(SaveFailure::Kind::EncodeFailed, path);
}

// The file of a GIF or WebP animation: a temporary file that takes the target's place only when
// committed, every write checked.
class AnimationFile {
  public:
    explicit AnimationFile(const QString& path) : file_(path) {
        if (SaveResult failure = file_.open()) throw PictureSaveError(*failure);
    }
    QIODevice& device() { return file_.device(); }
    void commit() {
        if (SaveResult failure = file_.commit()) throw PictureSaveError(*failure);
    }
    // An encoder that failed because a write failed reports the write's cause.
    [[noreturn]] void failEncoding() {
        // commit() is called here for the exception it throws, which carries the cause of the
        // failed write; if it throws nothing, or no write failed, the line below reports a plain
        // EncodeFailed.
        if (file_.writeFailed()) commit();
        ramelo::failEncoding(file_.path());
    }

  private:
    ReplacingFile file_;  // the destructor removes the temporary file unless committed
};

class GifAnimationFile final : public AnimationWriter {
  public:
    // A picture GIF cannot hold does not throw here: GifAnimation only marks itself failed, and
    // the first addFrame() raises the error.
    GifAnimationFile(const QString& path, const QImage& lastFrame, int threads)
        : file_(path), gif_(file_.device(), lastFrame, threads) {}
    void addFrame(const QImage& frame, int durationMs) override {
        if (!gif_.addFrame(frame, durationMs)) file_.failEncoding();
    }
    void finish() override {
        if (!gif_.finish()) file_.failEncoding();
        file_.commit();
    }

  private:
    // Declared before gif_, which writes to this file's device: members are built in this order
    // and destroyed in reverse, and ~GifAnimation() may still close an unfinished GIF on that
    // device.
    AnimationFile file_;
    GifAnimation gif_;
};

class WebpAnimationFile final : public AnimationWriter {
  public:
    WebpAnimationFile(const QString& path, const QImage& lastFrame, int quality, int threads)
        : file_(path), webp_(lastFrame.width(), lastFrame.height(), quality, threads) {}
    void addFrame(const QImage& frame, int durationMs) override {
        if (!webp_.addFrame(frame, durationMs)) file_.failEncoding();
    }
    void finish() override {
        // The encoder keeps the encoded frames and writes the whole file at the end.
        if (!webp_.finish(file_.device())) file_.failEncoding();
        file_.commit();
    }

  private:
    AnimationFile file_;
    WebpAnimation webp_;
};

class PngFrameFiles final : public AnimationWriter {
  public:
    PngFrameFiles(std::function<QString(int)> framePath, const PngOptions& png)
        : framePath_(std::move(framePath)) {
        options_.png = png;
    }
    void addFrame(const QImage& frame, int) override {
        const auto encode = [this](const QImage& image, PictureFormat format, QIODevice& device) {
            return encodePictureWith(image, format, device, options_);
        };
        // The counter goes up before the name is asked for, so the first frame is number 1.
        if (SaveResult failure = savePicture(frame, framePath_(++index_), encode)) {
            throw PictureSaveError(*failure);
        }
    }
    void finish() override {}

  private:
    std::function<QString(int)> framePath_;
    EncodeOptions options_;
    int index_ = 0;
};

}  // namespace

std::optional<AnimationFormat> animationFormatFor(const QString& path) {
    // An unknown extension is treated as Bmp, which has no case of its own and so ends in the
    // default branch.
    switch (pictureFormatFor(path).value_or(PictureFormat::Bmp)) {
        case PictureFormat::Gif:
            return AnimationFormat::Gif;
        case PictureFormat::Webp:
            return AnimationFormat::Webp;
        case PictureFormat::Png:
            return AnimationFormat::PngFrames;
        default:
            return std::nullopt;
    }
}

std::unique_ptr<AnimationWriter> openAnimation(const QString& path, AnimationFormat format,
                                               const QImage& lastFrame,
                                               const AnimationOptions& options) {
    switch (format) {
        case AnimationFormat::Gif:
            return std::make_unique<GifAnimationFile>(path, lastFrame, options.threads);
        case AnimationFormat::Webp:
            // Checked before the writer is built, since its constructor opens the output file. A
            // side of 16383 passes, 16384 throws TooLarge.
            if (lastFrame.width() > kMaxWebpSide || lastFrame.height() > kMaxWebpSide) {
                fail(SaveFailure::Kind::TooLarge, path,
                     QStringLiteral("an animated WebP holds at most %1 pixels a side")
                         .arg(kMaxWebpSide));
            }
            return std::make_unique<WebpAnimationFile>(path, lastFrame, options.quality,
                                                       options.threads);
        case AnimationFormat::PngFrames:
            // `path` plays no part here; the names come from framePath alone, which addFrame()
            // calls without testing that it is set.
            return std::make_unique<PngFrameFiles>(options.framePath, options.png);
    }
    return nullptr;
}

}  // namespace ramelo
