/*
 * Turns one recorded pass into files. preparePass() either gives the operations straight to the
 * SVG writer or replays them through a ScaledCanvas onto a PainterCanvas and encodes the image;
 * writePass() only adds the commit. writeGrowth() takes each frame's operations from Growth and
 * draws them with the same drawPassOps(), so the last frame equals the still picture. A picture
 * that cannot be allocated is reported in the result for stills, but thrown as PictureSaveError
 * for animations.
 */
#include "render/PassOutput.h"

#include <memory>
#include <optional>

#include "export/AnimationFile.h"
#include "export/PictureFile.h"
#include "export/SvgWriter.h"
#include "raster/PainterCanvas.h"
#include "render/Growth.h"
#include "render/RenderJob.h"
#include "tree/ScaledCanvas.h"

namespace ramelo::render {

namespace {

// The picture size of the pass: that of its last Reset.
QSize passSize(const std::vector<DrawOp>& ops) {
    for (auto op = ops.rbegin(); op != ops.rend(); ++op) {
        if (op->kind == DrawOp::Kind::Reset) return {op->width, op->height};
    }
    // Without a Reset the size is Qt's default, -1 by -1, not 0 by 0.
    return {};
}

SaveFailure cannotAllocate(const DisplayList& pass, const PassOutput& output, const QString& path) {
    const QSize size = passSize(pass.ops);
    // Widened to 64 bits before scaling, as a size that cannot be allocated may not fit an int:
    // 50000 at scale 50000 is 2500000000.
    return SaveFailure{SaveFailure::Kind::OutOfMemory, path,
                       QStringLiteral("a %1x%2 picture cannot be allocated")
                           .arg(int64_t(size.width()) * output.scale)
                           .arg(int64_t(size.height()) * output.scale)};
}

// One frame, drawn as the still picture is drawn; throws when it cannot be allocated.
QImage frameImage(const DisplayList& pass, const std::vector<DrawOp>& ops, const PassOutput& output,
                  const QString& path) {
    QImage image = drawPassOps(pass, ops, output);
    if (image.isNull()) throw PictureSaveError(cannotAllocate(pass, output, path));
    return image;
}

}  // namespace

QImage drawPassOps(const DisplayList& pass, const std::vector<DrawOp>& ops,
                   const PassOutput& output) {
    PainterCanvas canvas;
    canvas.setBackground(output.background);
    ScaledCanvas scaled(canvas, output.scale);
    // The pass's starting stroke and fill go in before the replay; otherwise operations ahead of
    // the first recorded change would be drawn with a fresh canvas's settings.
    scaled.setStroke(pass.startStroke, pass.startWidth);
    scaled.setFill(pass.startFill);
    replayOps(ops, scaled);
    scaled.finish();
    return canvas.image();
}

SaveResult writePass(const DisplayList& pass, const PassOutput& output, const QString& path) {
    return preparePass(pass, output, path).commit();
}

PreparedFile preparePass(const DisplayList& pass, const PassOutput& output, const QString& path) {
    // No picture is drawn for SVG, so the allocation failure below cannot arise here.
    if (isSvgPath(path)) {
        SvgStyle style = SvgStyle::startOf(pass);
        style.background = output.background;
        style.scale = output.scale;
        return prepareSvg(pass.ops, path, style);
    }
    const QImage image = drawPassOps(pass, pass.ops, output);
    if (image.isNull()) return PreparedFile{{}, cannotAllocate(pass, output, path)};
    EncodeOptions options;
    options.png.level = output.pngLevel;
    options.png.threads = output.threads;
    return preparePicture(image, path, options);
}

void writeGrowth(const DisplayList& pass, int32_t lastLevel, const GrowOptions& options,
                 const PassOutput& output, const QString& path,
                 const std::function<void()>& frameDone) {
    const std::optional<AnimationFormat> format = animationFormatFor(path);
    if (!format) {
        throw PictureSaveError(SaveFailure{SaveFailure::Kind::UnknownFormat, path,
                                           QStringLiteral("a growth animation is a gif, webp "
                                                          "or png file")});
    }
    const Growth growth(pass.ops, pass.levels, lastLevel, options.tween);
    const int frames = growth.frameCount();

    // The whole tree first: the GIF's palette is fitted to it.
    const QImage last = frameImage(pass, growth.frameOps(frames - 1), output, path);
    AnimationOptions animation;
    animation.quality = options.quality;
    animation.threads = output.threads;
    animation.png.level = output.pngLevel;
    animation.png.threads = output.threads;
    // The path is captured by reference, which holds because the writer is destroyed before this
    // function returns.
    animation.framePath = [&path, frames](int index) { return numberedPath(path, index, frames); };
    const std::unique_ptr<AnimationWriter> writer = openAnimation(path, *format, last, animation);
    for (int i = 0; i < frames; ++i) {
        const bool isLast = i + 1 == frames;
        // The last frame reuses the image drawn above instead of drawing it again; with a single
        // frame it is the only one added, shown for holdMs.
        writer->addFrame(isLast ? last : frameImage(pass, growth.frameOps(i), output, path),
                         isLast ? options.holdMs : options.frameMs);
        frameDone();
    }
    // Reached only once all frames are added: an exception from a frame or from frameDone destroys
    // the writer unfinished.
    writer->finish();
}

}  // namespace ramelo::render
