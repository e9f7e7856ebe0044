#include "export/AnimationFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "export/GifAnimation.h"
#include "export/PictureFile.h"
#include "export/WebpAnimation.h"

namespace ramelo {

namespace {

[[noreturn]] void fail(const QString& text) {
    throw PictureSaveError(text.toStdString());
}

QString fullPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

[[noreturn]] void failEncoding(const QString& path) {
    fail(QStringLiteral("the encoder failed to write \"%1\"").arg(fullPath(path)));
}

// The file of a GIF or WebP animation: a temporary file that takes the target's place only when
// committed.
class AnimationFile {
  public:
    explicit AnimationFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("cannot create \"%1\": %2")
                     .arg(fullPath(path), file_.errorString()));
        }
    }
    ~AnimationFile() {
        if (file_.isOpen()) file_.cancelWriting();  // the temporary file goes
    }
    QIODevice& device() { return file_; }
    void commit() {
        if (!file_.commit()) {
            fail(QStringLiteral("cannot write \"%1\": %2")
                     .arg(fullPath(file_.fileName()), file_.errorString()));
        }
    }

  private:
    QSaveFile file_;
};

class GifAnimationFile final : public AnimationWriter {
  public:
    GifAnimationFile(const QString& path, const QImage& lastFrame)
        : path_(path), file_(path), gif_(file_.device(), lastFrame) {}
    void addFrame(const QImage& frame, int durationMs) override {
        if (!gif_.addFrame(frame, durationMs)) failEncoding(path_);
    }
    void finish() override {
        if (!gif_.finish()) failEncoding(path_);
        file_.commit();
    }

  private:
    QString path_;
    AnimationFile file_;
    GifAnimation gif_;
};

class WebpAnimationFile final : public AnimationWriter {
  public:
    WebpAnimationFile(const QString& path, const QImage& lastFrame, int quality)
        : path_(path), file_(path), webp_(lastFrame.width(), lastFrame.height(), quality) {}
    void addFrame(const QImage& frame, int durationMs) override {
        if (!webp_.addFrame(frame, durationMs)) failEncoding(path_);
    }
    void finish() override {
        // The encoder keeps the encoded frames and writes the whole file at the end.
        if (!webp_.finish(file_.device())) failEncoding(path_);
        file_.commit();
    }

  private:
    QString path_;
    AnimationFile file_;
    WebpAnimation webp_;
};

class PngFrameFiles final : public AnimationWriter {
  public:
    explicit PngFrameFiles(std::function<QString(int)> framePath)
        : framePath_(std::move(framePath)) {}
    void addFrame(const QImage& frame, int) override { savePicture(frame, framePath_(++index_)); }
    void finish() override {}

  private:
    std::function<QString(int)> framePath_;
    int index_ = 0;
};

}  // namespace

std::optional<AnimationFormat> animationFormatFor(const QString& path) {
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
            return std::make_unique<GifAnimationFile>(path, lastFrame);
        case AnimationFormat::Webp:
            if (lastFrame.width() > kMaxWebpSide || lastFrame.height() > kMaxWebpSide) {
                fail(QStringLiteral("a %1x%2 picture is too large for an animated WebP (at most "
                                    "%3 pixels a side)")
                         .arg(lastFrame.width())
                         .arg(lastFrame.height())
                         .arg(kMaxWebpSide));
            }
            return std::make_unique<WebpAnimationFile>(path, lastFrame, options.quality);
        case AnimationFormat::PngFrames:
            return std::make_unique<PngFrameFiles>(options.framePath);
    }
    return nullptr;
}

}  // namespace ramelo
