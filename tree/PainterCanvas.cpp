#include "PainterCanvas.h"

namespace ramelo {

PainterCanvas::PainterCanvas() = default;
PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::reset(int width, int height) {
    // Whatever is still pending would be wiped by the new picture; only its settings remain.
    QImage previous;
    previous.swap(image_);
    flush();  // with no picture: only the settings are taken over
    if (width > 0 && height > 0) {
        // A picture of the same size that nobody else holds is cleared in place, which spares
        // the allocation (and the page faults) of a new one; a shared one stays untouched.
        if (previous.width() == width && previous.height() == height && previous.isDetached()) {
            image_.swap(previous);
        } else {
            image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        }
        if (!image_.isNull()) image_.fill(qPremultiply(background_));
    }
}

void PainterCanvas::setStroke(uint32_t argb, float thickness) {
    DrawOp op;
    op.kind = DrawOp::Kind::SetStroke;
    op.argb = argb;
    op.thickness = thickness;
    pending_.push_back(op);
}

void PainterCanvas::setFill(uint32_t argb) {
    DrawOp op;
    op.kind = DrawOp::Kind::SetFill;
    op.argb = argb;
    pending_.push_back(op);
}

void PainterCanvas::strokeLine(PointF from, PointF to) {
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    op.p[0] = from;
    op.p[1] = to;
    pending_.push_back(op);
}

void PainterCanvas::strokeCubic(PointF from, PointF c1, PointF c2, PointF to) {
    DrawOp op;
    op.kind = DrawOp::Kind::Cubic;
    op.p[0] = from;
    op.p[1] = c1;
    op.p[2] = c2;
    op.p[3] = to;
    pending_.push_back(op);
}

void PainterCanvas::fillEllipse(const RectF& r) {
    DrawOp op;
    op.kind = DrawOp::Kind::FillEllipse;
    op.rect = r;
    pending_.push_back(op);
}

void PainterCanvas::drawEllipse(const RectF& r) {
    DrawOp op;
    op.kind = DrawOp::Kind::DrawEllipse;
    op.rect = r;
    pending_.push_back(op);
}

void PainterCanvas::finish() {
    flush();
}

const QImage& PainterCanvas::image() const {
    flush();
    return image_;
}

void PainterCanvas::flush() const {
    if (pending_.empty()) return;
    raster_.render(image_, pending_.data(), pending_.size(), state_, method_);
    pending_.clear();
}

}  // namespace ramelo
