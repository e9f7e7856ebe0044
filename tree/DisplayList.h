#pragma once

#include <cstdint>
#include <vector>

#include "tree/Canvas.h"

namespace ramelo {

// One drawing operation, as a canvas received it.
struct DrawOp {
    enum class Kind { Reset, SetStroke, SetFill, Line, Cubic, FillEllipse, DrawEllipse };
    Kind kind = Kind::Reset;
    uint32_t argb = 0;    // SetStroke, SetFill
    float thickness = 0;  // SetStroke
    int width = 0;        // Reset
    int height = 0;       // Reset
    PointF p[4] = {};     // Line: p[0], p[1]; Cubic: from, c1, c2, to
    RectF rect = {};      // FillEllipse, DrawEllipse
    bool operator==(const DrawOp&) const = default;

    static DrawOp reset(int width, int height) {
        DrawOp op;
        op.width = width;
        op.height = height;
        return op;
    }
    static DrawOp setStroke(uint32_t argb, float thickness) {
        DrawOp op;
        op.kind = Kind::SetStroke;
        op.argb = argb;
        op.thickness = thickness;
        return op;
    }
    static DrawOp setFill(uint32_t argb) {
        DrawOp op;
        op.kind = Kind::SetFill;
        op.argb = argb;
        return op;
    }
    static DrawOp line(PointF from, PointF to) {
        DrawOp op;
        op.kind = Kind::Line;
        op.p[0] = from;
        op.p[1] = to;
        return op;
    }
    static DrawOp cubic(PointF from, PointF c1, PointF c2, PointF to) {
        DrawOp op;
        op.kind = Kind::Cubic;
        op.p[0] = from;
        op.p[1] = c1;
        op.p[2] = c2;
        op.p[3] = to;
        return op;
    }
    static DrawOp ellipse(Kind kind, const RectF& r) {
        DrawOp op;
        op.kind = kind;
        op.rect = r;
        return op;
    }
};

// What a drawing pass makes: its operations in order (from its Reset on), each with the level it
// was drawn at, and the stroke and fill settings in effect before the first of them (a canvas
// keeps its settings from pass to pass). The picture and the vector export both come from it.
struct DisplayList {
    std::vector<DrawOp> ops;
    std::vector<int32_t> levels;  // levels[i] is the level of ops[i]
    uint32_t startStroke = 0xFF000000u;
    float startWidth = 1.0f;
    uint32_t startFill = 0xFFFFFFFFu;
};

// A canvas that records every operation in order, each with the level it was drawn at (the last
// setLevel() before it; 0 before the first); the list can be replayed onto another canvas.
// Like a picture canvas it keeps its stroke and fill from one pass to the next: clear() starts
// a new list from them. Tests read it stroke by stroke; on a high-density screen the window
// records its pass with it and draws the list scaled.
class RecordingCanvas final : public Canvas {
  public:
    void reset(int width, int height) override;
    void setStroke(uint32_t argb, float thickness) override;
    void setFill(uint32_t argb) override;
    void strokeLine(PointF from, PointF to) override;
    void strokeCubic(PointF from, PointF c1, PointF c2, PointF to) override;
    void fillEllipse(const RectF& r) override;
    void drawEllipse(const RectF& r) override;
    void setLevel(int32_t level) override { level_ = level; }

    const std::vector<DrawOp>& ops() const { return list_.ops; }
    // levels()[i] is the level of ops()[i].
    const std::vector<int32_t>& levels() const { return list_.levels; }
    // The operations since the last clear() and the settings they started from.
    const DisplayList& list() const { return list_; }
    void clear() {
        list_.ops.clear();
        list_.levels.clear();
        list_.startStroke = stroke_;
        list_.startWidth = width_;
        list_.startFill = fill_;
        level_ = 0;
    }
    // Plays every operation onto `target` in order, then finishes it.
    void replay(Canvas& target) const;

  private:
    void add(const DrawOp& op) {
        list_.ops.push_back(op);
        list_.levels.push_back(level_);
    }

    DisplayList list_;
    uint32_t stroke_ = list_.startStroke;
    float width_ = list_.startWidth;
    uint32_t fill_ = list_.startFill;
    int32_t level_ = 0;
};

// Plays the operations onto `target` in order (without finishing it).
void replayOps(const std::vector<DrawOp>& ops, Canvas& target);

}  // namespace ramelo
