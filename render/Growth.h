#pragma once
// A tree growing level by level: the frames of an animation made from the operations of one
// recorded pass.

#include <cstdint>
#include <vector>

#include "tree/Canvas.h"
#include "tree/DisplayList.h"

namespace ramelo {

// The frames of one pass growing. Level frame k shows every drawing operation of level k or
// less, in painting order; between level frames k and k + 1 come `tween` frames in which the
// strokes of level k + 1 grow from their start points (at t = 1 / (tween + 1), 2 / (tween + 1),
// ...) while its leaves wait for level frame k + 1. Stroke and fill settings are played in every
// frame, so every operation shown is drawn exactly as in the whole pass, and the last frame is
// the whole pass.
class Growth {
  public:
    // `ops` and `levels` as a RecordingCanvas holds them; `lastLevel` the tree's last level (its
    // number of levels NB), raised to the highest level recorded where that is higher.
    Growth(std::vector<DrawOp> ops, std::vector<int32_t> levels, int32_t lastLevel, int tween);

    // 1 + lastLevel x (tween + 1): the trunk alone, then each further level and its tweens.
    int frameCount() const { return frames_; }
    static int frameCount(int32_t lastLevel, int tween);

    // The operations of frame `index` (0 to frameCount() - 1).
    std::vector<DrawOp> frameOps(int index) const;

  private:
    std::vector<DrawOp> ops_;
    std::vector<int32_t> levels_;
    int tween_ = 0;
    int frames_ = 1;
};

// The first part of a stroke, up to the fraction t of the way: a straight stroke from its start
// to start + t (end - start), a cubic's first piece when split at t (de Casteljau). Any other
// operation comes back unchanged.
DrawOp partialStroke(const DrawOp& op, double t);

}  // namespace ramelo
