#include "raster/PlainPainter.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/Clip.h"
#include "raster/CurveFlattening.h"

namespace ramelo::raster {

namespace {

// Fills with the brush alone; a pen left over from an earlier stroke would otherwise widen the
// shape by its outline.
void fillPath(QPainter& painter, const QPainterPath& path, uint32_t argb) {
    if (path.isEmpty()) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(argb));
    painter.drawPath(path);
}

}  // namespace

// Callers keep the width above zero (see strokable()): Qt takes a width of 0 as a cosmetic pen,
// one pixel wide at any scale.
QPen roundPen(uint32_t argb, double width) {
    QPen pen(colour(argb), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// A cubic piece as a polyline of `n` pieces, for curves QPainter must not see whole.
namespace {

// Evaluates the cubic at n + 1 evenly spaced parameters by its Bernstein weights, so n must be at
// least 1. The ends come out exactly as p[0] and p[3]; with n = 2 the middle point weighs the four
// by 0.125, 0.375, 0.375 and 0.125.
std::vector<QPointF> flatten(const DrawOp& op, int n) {
    std::vector<QPointF> pts;
    pts.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        pts.emplace_back(b0 * op.p[0].x + b1 * op.p[1].x + b2 * op.p[2].x + b3 * op.p[3].x,
                         b0 * op.p[0].y + b1 * op.p[1].y + b2 * op.p[2].y + b3 * op.p[3].y);
    }
    return pts;
}

// Strokes a polyline with round caps: clipped pieces for ordinary widths, the union of
// clipped capsules for huge ones.
void strokePolyline(QPainter& painter, const std::vector<QPointF>& pts, const PenState& st,
                    const QSize& image) {
    const double w = st.width;
    if (w > kHugeExtent) {
        const Box box = pictureBox(image, 2.0);
        // Once one of the pieces covers the picture whole, the picture alone.
        std::vector<Reach> reach(pts.size() - 1);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            reach[i] =
                capsuleReach(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), w / 2, box);
            if (reach[i] == Reach::Covers) {
                QPainterPath whole;
                addConvex(whole, boxPolygon(box), box, true);
                fillPath(painter, whole, st.stroke);
                return;
            }
        }
        // A curve whose pen is not much wider than the picture is stroked with QPainter's pen
        // below, cut to the picture: the union of its pieces' outlines is hundreds of
        // overlapping polygons over the picture, which took QPainter most of a second to fill.
        // A wider pen's outline lies almost all outside the picture, where QPainter's pen took
        // seconds too, and its pieces cut to the picture are small.
        const double penReach = 2 * std::hypot(image.width(), image.height()) + 64;
        if (pts.size() <= 2 || w > std::min(kHugeCurvePen, penReach)) {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                if (reach[i] == Reach::Partly)
                    addCapsule(path, pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), w / 2,
                               box);
            }
            fillPath(painter, path, st.stroke);
            return;
        }
    }
    const Box box = pictureBox(image, w / 2 + 2.0);
    QPainterPath path;
    bool open = false;
    QPointF last;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double ax = pts[i].x(), ay = pts[i].y(), bx = pts[i + 1].x(), by = pts[i + 1].y();
        if (!clipSegment(ax, ay, bx, by, box)) {
            open = false;
            continue;
        }
        if (!open || QPointF(ax, ay) != last) path.moveTo(ax, ay);
        path.lineTo(bx, by);
        last = QPointF(bx, by);
        open = true;
    }
    if (path.isEmpty()) return;
    painter.setPen(roundPen(st.stroke, w));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}  // namespace

void plainFillEllipse(QPainter& painter, const Ellipse& e, uint32_t argb, const QSize& image) {
    if (outside(e, 0, image)) return;
    if (ordinary(e, 0)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(argb));
        painter.drawEllipse(QPointF(e.cx, e.cy), e.rx, e.ry);
        return;
    }
    const Box box = pictureBox(image, 2.0);
    QPainterPath path;
    addConvex(path, ellipsePolygon(e.cx, e.cy, e.rx, e.ry, box), box, true);
    fillPath(painter, path, argb);
}

void plainDrawEllipse(QPainter& painter, const Ellipse& e, const PenState& st, const QSize& image) {
    const double half = st.width / 2;
    if (outside(e, half, image)) return;

    if (ordinary(e, half)) {
        painter.setPen(roundPen(st.stroke, st.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(e.cx, e.cy), e.rx, e.ry);
        return;
    }
    // A ring: the outer ellipse less the inner one, filled under the winding rule.
    const Box box = pictureBox(image, 2.0);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    addConvex(path, ellipsePolygon(e.cx, e.cy, e.rx + half, e.ry + half, box), box, true);
    // The inner outline runs the other way, so the windings cancel and leave the hole: rx = 10
    // with half = 4 gives radii 14 and 6. When half reaches either radius there is no hole, and
    // the outer ellipse is filled solid.
    if (e.rx > half && e.ry > half)
        addConvex(path, ellipsePolygon(e.cx, e.cy, e.rx - half, e.ry - half, box), box, false);
    fillPath(painter, path, st.stroke);
}

void plainLine(QPainter& painter, const DrawOp& op, const PenState& st, const QSize& image) {
    if (!finite(op.p[0]) || !finite(op.p[1])) return;
    strokePolyline(painter, {QPointF(op.p[0].x, op.p[0].y), QPointF(op.p[1].x, op.p[1].y)}, st,
                   image);
}

void plainCubic(QPainter& painter, const DrawOp& op, const PenState& st, const QSize& image) {
    for (const PointF& p : op.p)
        if (!finite(p)) return;
    // The curve lies within the box of its points, its stroke within half the pen of that: a
    // stroke that cannot reach the picture is not flattened and cut piece by piece.
    if (missesPicture(cubicBox(op.p), st.width / 2 + 2, image)) return;
    bool near = st.width <= kHugeExtent;
    for (const PointF& p : op.p) near = near && safe(p.x) && safe(p.y);
    if (!near) {
        strokePolyline(painter, flatten(op, 64), st, image);
        return;
    }
    // A curve reaching far beyond the picture is flattened and cut to it first: QPainter's pen
    // took up to a twentieth of a second for each.
    if (farBeyond(cubicBox(op.p), st.width, image)) {
        std::vector<QPointF> pts{QPointF(op.p[0].x, op.p[0].y)};
        flattenCubic(pts.front(), QPointF(op.p[1].x, op.p[1].y), QPointF(op.p[2].x, op.p[2].y),
                     QPointF(op.p[3].x, op.p[3].y), kCurveTolerance, kCurvePieces, pts);
        strokePolyline(painter, pts, st, image);
        return;
    }
    QPainterPath path;
    path.moveTo(op.p[0].x, op.p[0].y);
    path.cubicTo(op.p[1].x, op.p[1].y, op.p[2].x, op.p[2].y, op.p[3].x, op.p[3].y);
    painter.setPen(roundPen(st.stroke, st.width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Takes a settings operation into `st`; false for a drawing one.
void renderPlain(QImage& image, const DrawOp* ops, size_t count, PenState& st) {
    QPainter painter;
    // Without a painter the loop below still runs, so `st` ends up the same whether or not
    // anything was drawn.
    const bool drawing = !image.isNull() && painter.begin(&image);
    if (drawing) painter.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < count; ++i) {
        const DrawOp& op = ops[i];
        if (takeSetting(op, st)) continue;
        switch (op.kind) {
            case DrawOp::Kind::Line:
                if (drawing && strokable(st)) plainLine(painter, op, st, image.size());
                break;
            case DrawOp::Kind::Cubic:
                if (drawing && strokable(st)) plainCubic(painter, op, st, image.size());
                break;
            case DrawOp::Kind::FillEllipse: {
                Ellipse e;
                // No strokable() check here: a fill does not use the pen's width, so an unusable
                // width must not suppress it.
                if (drawing && ellipseOf(op.rect, e))
                    plainFillEllipse(painter, e, st.fill, image.size());
                break;
            }
            case DrawOp::Kind::DrawEllipse: {
                Ellipse e;
                if (drawing && strokable(st) && ellipseOf(op.rect, e))
                    plainDrawEllipse(painter, e, st, image.size());
                break;
            }
            default:  // settings, taken above
                break;
        }
    }
    if (drawing) painter.end();
}

}  // namespace ramelo::raster
