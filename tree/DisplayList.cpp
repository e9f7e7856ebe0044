#include "DisplayList.h"

namespace ramelo {

void RecordingCanvas::reset(int width, int height) {
    DrawOp op;
    op.kind = DrawOp::Kind::Reset;
    op.width = width;
    op.height = height;
    ops_.push_back(op);
}

void RecordingCanvas::setStroke(uint32_t argb, float thickness) {
    DrawOp op;
    op.kind = DrawOp::Kind::SetStroke;
    op.argb = argb;
    op.thickness = thickness;
    ops_.push_back(op);
}

void RecordingCanvas::setFill(uint32_t argb) {
    DrawOp op;
    op.kind = DrawOp::Kind::SetFill;
    op.argb = argb;
    ops_.push_back(op);
}

void RecordingCanvas::strokeLine(PointF from, PointF to) {
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    op.p[0] = from;
    op.p[1] = to;
    ops_.push_back(op);
}

void RecordingCanvas::strokeCubic(PointF from, PointF c1, PointF c2, PointF to) {
    DrawOp op;
    op.kind = DrawOp::Kind::Cubic;
    op.p[0] = from;
    op.p[1] = c1;
    op.p[2] = c2;
    op.p[3] = to;
    ops_.push_back(op);
}

void RecordingCanvas::fillEllipse(const RectF& r) {
    DrawOp op;
    op.kind = DrawOp::Kind::FillEllipse;
    op.rect = r;
    ops_.push_back(op);
}

void RecordingCanvas::drawEllipse(const RectF& r) {
    DrawOp op;
    op.kind = DrawOp::Kind::DrawEllipse;
    op.rect = r;
    ops_.push_back(op);
}

void replayOps(const std::vector<DrawOp>& ops, Canvas& target) {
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
    replayOps(ops_, target);
    target.finish();
}

}  // namespace ramelo
