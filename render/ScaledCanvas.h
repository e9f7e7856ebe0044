#pragma once

#include "tree/Canvas.h"

namespace ramelo {

// Hands every operation on to another canvas `scale` times larger: the picture size, every
// coordinate, every stroke width and every leaf rectangle are multiplied by `scale`. The pass
// computes its geometry at scale 1, so the tree is the same at every scale.
class ScaledCanvas final : public Canvas {
  public:
    ScaledCanvas(Canvas& target, int scale) : target_(target), k_(scale > 0 ? scale : 1) {}

    void reset(int width, int height) override;
    void setStroke(uint32_t argb, float thickness) override;
    void setFill(uint32_t argb) override;
    void strokeLine(PointF from, PointF to) override;
    void strokeCubic(PointF from, PointF c1, PointF c2, PointF to) override;
    void fillEllipse(const RectF& r) override;
    void drawEllipse(const RectF& r) override;
    void finish() override;

  private:
    PointF scaled(PointF p) const { return {p.x * float(k_), p.y * float(k_)}; }
    RectF scaled(const RectF& r) const;

    Canvas& target_;
    int k_;
};

}  // namespace ramelo
