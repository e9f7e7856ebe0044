/*
 * Each call is scaled and passed to the target at once; nothing is stored here, so the target sees
 * the same operations in the same order.
 */
#include "render/ScaledCanvas.h"

#include <climits>
#include <cstdint>

namespace ramelo {

void ScaledCanvas::reset(int width, int height) {
    // Widened before multiplying, since the product may not fit an int: 100000000 at scale 64 is
    // 6400000000.
    const int64_t w = int64_t(width) * k_;
    const int64_t h = int64_t(height) * k_;
    // A size beyond what an image can hold gives the empty picture, on which drawing does nothing.
    if (w > INT_MAX || h > INT_MAX) {
        target_.reset(0, 0);
    } else {
        target_.reset(int(w), int(h));
    }
}

// The colour passes unchanged; a 1.5 wide stroke at scale 4 becomes 6.
void ScaledCanvas::setStroke(uint32_t argb, float thickness) {
    target_.setStroke(argb, thickness * float(k_));
}

void ScaledCanvas::setFill(uint32_t argb) {
    target_.setFill(argb);
}

void ScaledCanvas::strokeLine(PointF from, PointF to) {
    target_.strokeLine(scaled(from), scaled(to));
}

void ScaledCanvas::strokeCubic(PointF from, PointF c1, PointF c2, PointF to) {
    target_.strokeCubic(scaled(from), scaled(c1), scaled(c2), scaled(to));
}

void ScaledCanvas::fillEllipse(const RectF& r) {
    target_.fillEllipse(scaled(r));
}

void ScaledCanvas::drawEllipse(const RectF& r) {
    target_.drawEllipse(scaled(r));
}

void ScaledCanvas::finish() {
    target_.finish();
}

// Scaling all four edges from the origin also scales the size: left 1, right 3 at scale 2 become 2
// and 6, so the width goes from 2 to 4.
RectF ScaledCanvas::scaled(const RectF& r) const {
    const float k = float(k_);
    return {r.left * k, r.top * k, r.right * k, r.bottom * k};
}

}  // namespace ramelo
