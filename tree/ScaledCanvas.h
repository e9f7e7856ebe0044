#pragma once

#include "tree/Canvas.h"

namespace ramelo {

// Hands every operation on to another canvas `scale` times larger: the picture size, every
// coordinate, every stroke width and every leaf rectangle are multiplied by `scale`. The pass
// computes its geometry at scale 1, so the tree is the same at every scale. The scale may have
// a fraction (a screen's device pixel ratio of 1.25 or 1.5); the picture then gets the whole
// number of pixels that covers the scaled size. A scale that is not a positive finite number
// stands for 1.
class ScaledCanvas final : public Canvas {
  public:
    ScaledCanvas(Canvas& target, double scale);

    // The picture size a width or height of `logical` pixels takes at `scale`; 0 when it does not
    // fit an int.
    static int scaledSize(int logical, double scale);

    void reset(int width, int height) override;
    void setStroke(uint32_t argb, float thickness) override;
    void setFill(uint32_t argb) override;
    void strokeLine(PointF from, PointF to) override;
    void strokeCubic(PointF from, PointF c1, PointF c2, PointF to) override;
    void fillEllipse(const RectF& r) override;
    void drawEllipse(const RectF& r) override;
    void setLevel(int32_t level) override { target_.setLevel(level); }
    void finish() override;

  private:
    PointF scaled(PointF p) const { return {p.x * k_, p.y * k_}; }
    RectF scaled(const RectF& r) const;

    Canvas& target_;
    double scale_;
    float k_;
};

}  // namespace ramelo
