/*
 * Each drawing call is scaled and passed straight to the target in the same order, with nothing
 * buffered, while colours go through unchanged.
 */
#include "tree/ScaledCanvas.h"

#include <climits>
#include <cmath>

namespace ramelo {

// The member order matters: k_ is computed from scale_ after a bad scale has become 1. The target
// is held by reference and must outlive this object.
ScaledCanvas::ScaledCanvas(Canvas& target, double scale)
    : target_(target), scale_(std::isfinite(scale) && scale > 0 ? scale : 1.0), k_(float(scale_)) {}

int ScaledCanvas::scaledSize(int logical, double scale) {
    if (logical <= 0) {
        return 0;
    }
    // Rounds up so a partly covered last pixel is kept: 101 at 1.25 gives 126.25, hence 127.
    const double size = std::ceil(double(logical) * scale);
    // Compared as a double first, because converting an out-of-range value to int is undefined.
    return size > double(INT_MAX) ? 0 : int(size);
}

void ScaledCanvas::reset(int width, int height) {
    // A size beyond what an image can hold gives the empty picture, on which drawing does nothing.
    const int w = scaledSize(width, scale_);
    const int h = scaledSize(height, scale_);
    if (w == 0 || h == 0) {
        target_.reset(0, 0);
    } else {
        target_.reset(w, h);
    }
}

void ScaledCanvas::setStroke(uint32_t argb, float thickness) {
    target_.setStroke(argb, thickness * k_);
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

RectF ScaledCanvas::scaled(const RectF& r) const {
    return {r.left * k_, r.top * k_, r.right * k_, r.bottom * k_};
}

}  // namespace ramelo
