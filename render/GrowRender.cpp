#include "render/GrowRender.h"

#include <QImage>

#include "export/AnimationFile.h"
#include "export/PictureFile.h"
#include "render/Growth.h"
#include "render/RenderCommand.h"
#include "tree/DisplayList.h"
#include "raster/PainterCanvas.h"
#include "tree/RandomSource.h"
#include "tree/ScaledCanvas.h"
#include "tree/TreeDrawer.h"

namespace ramelo::render {

namespace {

// One frame, drawn on a canvas of its own as the still picture is drawn.
QImage frameImage(const RenderJob& job, const std::vector<DrawOp>& ops, const QString& path) {
    PainterCanvas canvas;
    canvas.setBackground(job.background);
    ScaledCanvas scaled(canvas, job.scale);
    replayOps(ops, scaled);
    scaled.finish();
    QImage image = canvas.image();
    if (image.isNull()) {
        throw PictureSaveError(SaveFailure{SaveFailure::Kind::OutOfMemory, path,
                                           QStringLiteral("a %1x%2 picture cannot be allocated")
                                               .arg(int64_t(job.width) * job.scale)
                                               .arg(int64_t(job.height) * job.scale)});
    }
    return image;
}

}  // namespace

int growFrameCount(const RenderJob& job) {
    return Growth::frameCount(job.params.NB, job.grow.tween);
}

void renderGrowth(const RenderJob& job, uint64_t seed, const QString& path,
                  const std::function<void()>& frameDone) {
    RecordingCanvas recording;
    SeededRandom random(seed);
    drawTree(job.params, passFrame(job), recording, random);
    const Growth growth(recording.ops(), recording.levels(), job.params.NB, job.grow.tween);
    const int frames = growth.frameCount();

    // The whole tree first: the GIF's palette is fitted to it.
    const QImage last = frameImage(job, growth.frameOps(frames - 1), path);
    AnimationOptions options;
    options.quality = job.grow.quality;
    options.framePath = [&path, frames](int index) { return numberedPath(path, index, frames); };
    const std::optional<AnimationFormat> format = animationFormatFor(path);
    if (!format) {
        throw PictureSaveError(SaveFailure{SaveFailure::Kind::UnknownFormat, path,
                                           QStringLiteral("--grow writes gif, webp or png files")});
    }
    const std::unique_ptr<AnimationWriter> writer = openAnimation(path, *format, last, options);
    for (int i = 0; i < frames; ++i) {
        const bool isLast = i + 1 == frames;
        writer->addFrame(isLast ? last : frameImage(job, growth.frameOps(i), path),
                         isLast ? job.grow.holdMs : job.grow.frameMs);
        frameDone();
    }
    writer->finish();
}

}  // namespace ramelo::render
