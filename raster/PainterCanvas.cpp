#include "raster/PainterCanvas.h"

#include <algorithm>

namespace ramelo {

PainterCanvas::PainterCanvas() = default;
PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::reset(int width, int height) {
    // Whatever is still pending would be wiped by the new picture; only its settings remain.
    raster_.settle();
    QImage previous;
    previous.swap(image_);
    clearPending_ = false;
    flush();  // with no picture: only the settings are taken over
    if (width > 0 && height > 0) {
        // A picture of the same size that nobody else holds is cleared in place, which spares
        // the allocation (and the page faults) of a new one; a shared one stays untouched.
        if (previous.width() == width && previous.height() == height && previous.isDetached()) {
            image_.swap(previous);
        } else {
            image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        }
        // The clearing is done with the drawing (band by band), at the latest by image();
        // a large picture of the fast method is cleared at once on a second thread.
        clearPending_ = !image_.isNull();
        if (clearPending_ && method_ == raster::Method::Fast && raster_.streamable(image_)) {
            // Drawn while the tree is worked out: the lower band by a second thread as the
            // operations come, the upper one when the pass finishes.
            const uint32_t clear = qPremultiply(background_);
            raster_.beginStream(image_, state_, &clear);
            streaming_ = true;
            clearPending_ = false;
        } else if (clearPending_ && method_ == raster::Method::Fast &&
                   raster_.options().clearAside && raster_.secondThread() &&
                   static_cast<qint64>(width) * height >= (1 << 18)) {
            raster_.clearAside(image_, qPremultiply(background_));
            clearPending_ = false;
        }
    }
}

void PainterCanvas::setStroke(uint32_t argb, float thickness) {
    put(DrawOp::setStroke(argb, thickness));
}

void PainterCanvas::setFill(uint32_t argb) {
    put(DrawOp::setFill(argb));
}

void PainterCanvas::strokeLine(PointF from, PointF to) {
    put(DrawOp::line(from, to));
}

void PainterCanvas::strokeCubic(PointF from, PointF c1, PointF c2, PointF to) {
    put(DrawOp::cubic(from, c1, c2, to));
}

void PainterCanvas::fillEllipse(const RectF& r) {
    put(DrawOp::ellipse(DrawOp::Kind::FillEllipse, r));
}

void PainterCanvas::drawEllipse(const RectF& r) {
    put(DrawOp::ellipse(DrawOp::Kind::DrawEllipse, r));
}

void PainterCanvas::put(const DrawOp& op) {
    pending_.push_back(op);
    // While a pass is streamed the operations go on in runs of this many.
    constexpr size_t kRun = 192;
    if (streaming_ && pending_.size() >= kRun) {
        raster_.add(pending_.data(), pending_.size(), state_);
        pending_.clear();
    }
}

void PainterCanvas::finish() {
    flush();
}

const QImage& PainterCanvas::image() const {
    flush();
    return image_;
}

void PainterCanvas::flush() const {
    if (streaming_) {
        streaming_ = false;
        raster_.add(pending_.data(), pending_.size(), state_);
        pending_.clear();
        raster_.endStream(state_);
    }
    raster_.settle();
    if (pending_.empty() && !clearPending_) return;
    const uint32_t clear = qPremultiply(background_);
    raster_.render(image_, pending_.data(), pending_.size(), state_, method_,
                   clearPending_ ? &clear : nullptr);
    clearPending_ = false;
    pending_.clear();
}

}  // namespace ramelo
