#pragma once

#include <cstdint>

namespace ramelo {

struct PointF {
    float x = 0;
    float y = 0;
    bool operator==(const PointF&) const = default;
};

// A segment from (Left, Top) to (Right, Bottom), in bitmap pixels, y growing downwards.
struct SegmentF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    bool operator==(const SegmentF&) const = default;
};

// An axis-aligned rectangle by its corners; the ellipse operations use the ellipse inscribed in it.
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const RectF&) const = default;
};

// What the drawing core strokes onto. Stroke and fill settings persist until changed again,
// also across reset(): a leaf drawn without a colour of its own uses whatever fill colour is left.
// Every stroke has round caps; every operation blends at full opacity over what is there.
class Canvas {
  public:
    virtual ~Canvas() = default;

    // Starts a new picture of the given size, every pixel opaque white ($FFFFFFFF).
    // A size that is not positive gives an empty picture on which drawing does nothing.
    virtual void reset(int width, int height) = 0;

    virtual void setStroke(uint32_t argb, float thickness) = 0;
    virtual void setFill(uint32_t argb) = 0;

    virtual void strokeLine(PointF from, PointF to) = 0;
    // One cubic Bezier piece from `from` to `to` with the control points in this order.
    virtual void strokeCubic(PointF from, PointF c1, PointF c2, PointF to) = 0;

    virtual void fillEllipse(const RectF& r) = 0;  // with the fill colour
    virtual void drawEllipse(const RectF& r) = 0;  // outline with the current stroke

    // The level (0 the trunk, 1 its branches, ...) of the operations that follow, until the next
    // call: a call of the recursion announces its level before it strokes its children and
    // hangs their leaves. Drawing ignores it; a recording notes it with each operation.
    virtual void setLevel(int32_t /*level*/) {}

    // The pass is complete: a canvas that batches its operations puts them into the picture now.
    virtual void finish() {}
};

}  // namespace ramelo
