/*
 * Works out which operations of a recorded pass belong to each animation frame. The constructor
 * pairs operations with levels by index and fixes the frame count. frameOps then splits a frame
 * index into a level and a step, keeps what is due, and shortens the next level's strokes through
 * partialStroke.
 */
#include "render/Growth.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace ramelo {

namespace {

bool draws(DrawOp::Kind kind) {
    return kind != DrawOp::Kind::Reset && kind != DrawOp::Kind::SetStroke &&
           kind != DrawOp::Kind::SetFill;
}

bool isStroke(DrawOp::Kind kind) {
    return kind == DrawOp::Kind::Line || kind == DrawOp::Kind::Cubic;
}

struct Point {
    double x, y;
};

Point lerp(Point a, Point b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Point pointOf(PointF p) {
    return {p.x, p.y};
}

PointF floatOf(Point p) {
    return {float(p.x), float(p.y)};
}

}  // namespace

DrawOp partialStroke(const DrawOp& op, double t) {
    DrawOp out = op;
    if (op.kind == DrawOp::Kind::Line) {
        out.p[1] = floatOf(lerp(pointOf(op.p[0]), pointOf(op.p[1]), t));
    } else if (op.kind == DrawOp::Kind::Cubic) {
        // At t = 0.5, x values 0, 0, 8, 8 give a = 0, b = 4, c = 8, then ab = 2, bc = 6 and the
        // new end 4.
        const Point a = lerp(pointOf(op.p[0]), pointOf(op.p[1]), t);
        const Point b = lerp(pointOf(op.p[1]), pointOf(op.p[2]), t);
        const Point c = lerp(pointOf(op.p[2]), pointOf(op.p[3]), t);
        const Point ab = lerp(a, b, t);
        const Point bc = lerp(b, c, t);
        out.p[1] = floatOf(a);
        out.p[2] = floatOf(ab);
        out.p[3] = floatOf(lerp(ab, bc, t));
    }
    return out;
}

int Growth::frameCount(int32_t lastLevel, int tween) {
    const int64_t n = 1 + int64_t(std::max<int32_t>(lastLevel, 0)) * (std::max(tween, 0) + 1);
    return int(std::min<int64_t>(n, INT_MAX));
}

Growth::Growth(std::vector<DrawOp> ops, std::vector<int32_t> levels, int32_t lastLevel, int tween)
    : ops_(std::move(ops)), levels_(std::move(levels)), tween_(std::max(tween, 0)) {
    // Operations without a recorded level count as level 0 and show from the first frame; surplus
    // levels are dropped.
    levels_.resize(ops_.size(), 0);
    for (size_t i = 0; i < ops_.size(); ++i) {
        if (draws(ops_[i].kind)) lastLevel = std::max(lastLevel, levels_[i]);
    }
    frames_ = frameCount(lastLevel, tween_);
}

std::vector<DrawOp> Growth::frameOps(int index) const {
    index = std::clamp(index, 0, frames_ - 1);
    // With 2 tweens, frame 7 gives level 2, step 1 and t = 1/3: levels 0 to 2 whole, the strokes
    // of level 3 a third grown.
    const int32_t level = index / (tween_ + 1);
    const int step = index % (tween_ + 1);  // 0 for a level frame
    const double t = double(step) / double(tween_ + 1);
    std::vector<DrawOp> out;
    out.reserve(ops_.size());
    for (size_t i = 0; i < ops_.size(); ++i) {
        const DrawOp& op = ops_[i];
        if (!draws(op.kind) || levels_[i] <= level) {
            out.push_back(op);
        } else if (step > 0 && levels_[i] == level + 1 && isStroke(op.kind)) {
            out.push_back(partialStroke(op, t));
        }
    }
    return out;
}

}  // namespace ramelo
