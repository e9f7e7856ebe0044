#include "raster/PainterCanvas.h"

#include <algorithm>

#include "raster/SimdLevel.h"

namespace ramelo {

namespace {

// While a pass is streamed the operations go on in runs of this many.
constexpr size_t kRun = 192;

}  // namespace

PainterCanvas::PainterCanvas() = default;
PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::reset(int width, int height) {
    // Whatever ran on this thread before (the window's painting, a plain stroke, the last
    // pass's end) may have left the vector registers' upper halves in use, which slows every
    // step of the recursion that follows: they are cleared on the way out.
    struct ClearOnReturn {
        ~ClearOnReturn() { raster::clearUpperVectorState(); }
    } clearOnReturn;
    // What is left of the last pass is drawn into its own picture (which may be kept
    // elsewhere), or, when that pass had no picture, only its settings are taken over.
    finish();
    QImage previous;
    previous.swap(image_);
    list_.ops.clear();
    list_.levels.clear();
    list_.startStroke = state_.stroke;
    list_.startWidth = state_.width;
    list_.startFill = state_.fill;
    list_.ops.push_back(DrawOp::reset(width, height));
    list_.levels.push_back(level_);
    drawn_ = list_.ops.size();  // the Reset itself is this function's
    if (width <= 0 || height <= 0) return;
    // A picture of the same size that nobody else holds is cleared in place, which spares the
    // allocation (and the page faults) of a new one; a shared one stays untouched.
    if (previous.width() == width && previous.height() == height && previous.isDetached()) {
        image_.swap(previous);
        // Nothing but this canvas has drawn into it since the last pass.
        raster_.samePicture(true);
    } else {
        image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        raster_.samePicture(false);
    }
    // The clearing is done with the drawing (band by band), at the latest by finish(); a large
    // picture of the fast method is cleared at once on the band worker.
    clearPending_ = !image_.isNull();
    if (!clearPending_ || method_ != raster::Method::Fast) return;
    const uint32_t clear = qPremultiply(background_);
    if (raster_.streamable(image_)) {
        // Drawn while the tree is worked out: the lower band by the band worker as the
        // operations come, the upper one when the pass finishes.
        clearPending_ = false;
        streaming_ = true;
        raster_.beginStream(image_, state_, &clear);
    } else if (raster_.options().clearAside && raster_.secondThread() &&
               static_cast<qint64>(width) * height >= (1 << 18)) {
        clearPending_ = false;
        raster_.clearAside(image_, clear);
    }
}

inline DrawOp& PainterCanvas::next() {
    list_.levels.push_back(level_);
    return list_.ops.emplace_back();
}

inline void PainterCanvas::added() {
    if (streaming_ && list_.ops.size() - drawn_ >= kRun) handOn();
}

// Each operation is written field by field in place at the end of the list: one built first
// and copied there would be read back in wide loads just after its fields were stored, which
// the processor cannot forward.
void PainterCanvas::setStroke(uint32_t argb, float thickness) {
    DrawOp& op = next();
    op.kind = DrawOp::Kind::SetStroke;
    op.argb = argb;
    op.thickness = thickness;
    added();
}

void PainterCanvas::setFill(uint32_t argb) {
    DrawOp& op = next();
    op.kind = DrawOp::Kind::SetFill;
    op.argb = argb;
    added();
}

void PainterCanvas::strokeLine(PointF from, PointF to) {
    DrawOp& op = next();
    op.kind = DrawOp::Kind::Line;
    op.p[0] = from;
    op.p[1] = to;
    added();
}

void PainterCanvas::strokeCubic(PointF from, PointF c1, PointF c2, PointF to) {
    DrawOp& op = next();
    op.kind = DrawOp::Kind::Cubic;
    op.p[0] = from;
    op.p[1] = c1;
    op.p[2] = c2;
    op.p[3] = to;
    added();
}

void PainterCanvas::fillEllipse(const RectF& r) {
    DrawOp& op = next();
    op.kind = DrawOp::Kind::FillEllipse;
    op.rect = r;
    added();
}

void PainterCanvas::drawEllipse(const RectF& r) {
    DrawOp& op = next();
    op.kind = DrawOp::Kind::DrawEllipse;
    op.rect = r;
    added();
}

void PainterCanvas::handOn() {
    const size_t from = drawn_;
    drawn_ = list_.ops.size();
    raster_.add(list_.ops.data() + from, drawn_ - from, state_);
}

void PainterCanvas::finish() {
    // The canvas is brought to rest before anything can throw, so that a failure leaves it
    // ready for the next pass.
    const size_t from = drawn_;
    drawn_ = list_.ops.size();
    const bool cleared = !clearPending_;
    clearPending_ = false;
    if (streaming_) {
        streaming_ = false;
        try {
            raster_.add(list_.ops.data() + from, drawn_ - from, state_);
        } catch (...) {
            raster_.endStream(state_);
            throw;
        }
        raster_.endStream(state_);
        return;
    }
    raster_.settle();
    if (from == drawn_ && cleared) return;
    const uint32_t clear = qPremultiply(background_);
    raster_.render(image_, list_.ops.data() + from, drawn_ - from, state_, method_,
                   cleared ? nullptr : &clear);
}

const QImage& PainterCanvas::image() {
    finish();
    return image_;
}

}  // namespace ramelo
