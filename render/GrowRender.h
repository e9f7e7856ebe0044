#pragma once
// ramelo-render --grow: the tree of one seed growing, written as an animation.

#include <QString>
#include <cstdint>
#include <functional>

namespace ramelo::render {

struct RenderJob;

// What --grow and its companions ask for.
struct GrowOptions {
    bool enabled = false;
    int frameMs = 150;  // each frame but the last
    int holdMs = 1500;  // the last frame, the whole tree
    int tween = 0;      // frames between two levels
    int quality = -1;   // WebP: lossless when negative, otherwise lossy at this quality
};

// The limits of the options' values.
constexpr int kMinFrameMs = 10;
constexpr int kMaxFrameMs = 60000;
constexpr int kMaxHoldMs = 600000;
constexpr int kMaxTween = 100;

// The number of frames of the job's animation: the trunk alone, then each further level and the
// tweens before it.
int growFrameCount(const RenderJob& job);

// Draws the tree of `seed` and writes it growing to `path`: an animated GIF or WebP, or numbered
// PNG frames (path "grow.png" gives grow-0001.png, ...). The frames are drawn one at a time and
// handed to the encoder at once. `frameDone` is called after each frame. Throws
// PictureSaveError when a frame cannot be drawn or the file cannot be written. (A stop signal
// ends the whole command from its watcher, StopSignal.h, which removes the temporary file
// of the save in progress.)
void renderGrowth(const RenderJob& job, uint64_t seed, const QString& path,
                  const std::function<void()>& frameDone);

}  // namespace ramelo::render
