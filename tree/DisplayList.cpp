/*
 * Turns canvas calls into a list of DrawOp records and plays such a list back as the same calls.
 * Recording goes through add(), which pairs each operation with the current level. Playback sends
 * neither the levels nor the list's starting stroke and fill, so the target uses its own settings
 * until the first recorded change.
 */
#include "tree/DisplayList.h"

namespace ramelo {

void RecordingCanvas::reset(int width, int height) {
    // Appends like any other operation: earlier entries stay until clear(), and stroke and fill
    // are untouched.
    add(DrawOp::reset(width, height));
}

void RecordingCanvas::setStroke(uint32_t argb, float thickness) {
    // Also remembered outside the list, because clear() empties the list and needs these as the
    // next one's starting settings.
    stroke_ = argb;
    width_ = thickness;
    add(DrawOp::setStroke(argb, thickness));
}

void RecordingCanvas::setFill(uint32_t argb) {
    fill_ = argb;
    add(DrawOp::setFill(argb));
}

void RecordingCanvas::strokeLine(PointF from, PointF to) {
    add(DrawOp::line(from, to));
}

void RecordingCanvas::strokeCubic(PointF from, PointF c1, PointF c2, PointF to) {
    add(DrawOp::cubic(from, c1, c2, to));
}

void RecordingCanvas::fillEllipse(const RectF& r) {
    add(DrawOp::ellipse(DrawOp::Kind::FillEllipse, r));
}

void RecordingCanvas::drawEllipse(const RectF& r) {
    add(DrawOp::ellipse(DrawOp::Kind::DrawEllipse, r));
}

void replayOps(const std::vector<DrawOp>& ops, Canvas& target) {
    // The target must not be the recorder that owns ops, as appending would invalidate this loop.
    for (const DrawOp& op : ops) {
        switch (op.kind) {
            case DrawOp::Kind::Reset:
                target.reset(op.width, op.height);
                break;
            case DrawOp::Kind::SetStroke:
                target.setStroke(op.argb, op.thickness);
                break;
            case DrawOp::Kind::SetFill:
                target.setFill(op.argb);
                break;
            case DrawOp::Kind::Line:
                target.strokeLine(op.p[0], op.p[1]);
                break;
            case DrawOp::Kind::Cubic:
                target.strokeCubic(op.p[0], op.p[1], op.p[2], op.p[3]);
                break;
            case DrawOp::Kind::FillEllipse:
                target.fillEllipse(op.rect);
                break;
            case DrawOp::Kind::DrawEllipse:
                target.drawEllipse(op.rect);
                break;
        }
    }
}

void RecordingCanvas::replay(Canvas& target) const {
    replayOps(list_.ops, target);
    // Without this a canvas that batches would still hold back the last operations.
    target.finish();
}

}  // namespace ramelo
