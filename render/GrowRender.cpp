/*
 * Draws the tree of one seed once into a recording and hands that, with the job's output settings,
 * to writeGrowth(), so every frame comes from one pass. The frame count needs no drawing, only NB
 * and the tweens.
 */
#include "render/GrowRender.h"

#include "render/Growth.h"
#include "render/PassOutput.h"
#include "render/RenderJob.h"
#include "tree/DisplayList.h"
#include "tree/RandomSource.h"
#include "tree/TreeDrawer.h"

namespace ramelo::render {

int growFrameCount(const RenderJob& job) {
    return Growth::frameCount(job.params.NB, job.grow.tween);
}

void renderGrowth(const RenderJob& job, uint64_t seed, const QString& path,
                  const std::function<void()>& frameDone) {
    RecordingCanvas recording;
    SeededRandom random(seed);
    drawTree(job.params, passFrame(job), recording, random);
    writeGrowth(recording.list(), job.params.NB, job.grow,
                PassOutput{job.background, job.scale, job.pngLevel, job.jobs}, path, frameDone);
}

}  // namespace ramelo::render
