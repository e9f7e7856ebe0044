#pragma once

#include "tree/Canvas.h"

namespace ramelo {

// Hands every operation to two canvases in turn: the window draws its picture and keeps the
// pass's operations (for the vector export) in one go.
class TeeCanvas final : public Canvas {
  public:
    TeeCanvas(Canvas& first, Canvas& second) : a_(first), b_(second) {}

    void reset(int width, int height) override {
        a_.reset(width, height);
        b_.reset(width, height);
    }
    void setStroke(uint32_t argb, float thickness) override {
        a_.setStroke(argb, thickness);
        b_.setStroke(argb, thickness);
    }
    void setFill(uint32_t argb) override {
        a_.setFill(argb);
        b_.setFill(argb);
    }
    void strokeLine(PointF from, PointF to) override {
        a_.strokeLine(from, to);
        b_.strokeLine(from, to);
    }
    void strokeCubic(PointF from, PointF c1, PointF c2, PointF to) override {
        a_.strokeCubic(from, c1, c2, to);
        b_.strokeCubic(from, c1, c2, to);
    }
    void fillEllipse(const RectF& r) override {
        a_.fillEllipse(r);
        b_.fillEllipse(r);
    }
    void drawEllipse(const RectF& r) override {
        a_.drawEllipse(r);
        b_.drawEllipse(r);
    }
    void setLevel(int32_t level) override {
        a_.setLevel(level);
        b_.setLevel(level);
    }
    void finish() override {
        a_.finish();
        b_.finish();
    }

  private:
    Canvas& a_;
    Canvas& b_;
};

}  // namespace ramelo
