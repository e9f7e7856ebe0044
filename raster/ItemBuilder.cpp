#include "raster/ItemBuilder.h"

#include <algorithm>
#include <cmath>

#include "raster/Clip.h"
#include "raster/CurveFlattening.h"
#include "raster/Geometry.h"
#include "raster/PlainPainter.h"

namespace ramelo::raster {

void ItemBuilder::startPass(const QSize& size, const Parts& parts) {
    parts_ = parts;
    pic_ = size;
    used_ = 0;
    held_ = false;
    pens_.clear();
    sprites_.startPass();
    rowCost_.assign(static_cast<size_t>(std::max(pic_.height(), 0)) + 1, 0.0);
    newBatch();
}

void ItemBuilder::newBatch() {
    if (used_ == batches_.size()) batches_.push_back(std::make_unique<Batch>());
    out_ = batches_[used_++].get();
    out_->clear();
}

// Adds one operation; settings go into `st`.
void ItemBuilder::add(const DrawOp& op, PenState& st) {
    if (held_) {
        held_ = false;
        if (op.kind == DrawOp::Kind::DrawEllipse && addLeaf(heldOp_, op, st)) return;
        addEllipse(heldOp_, st);
    }
    if (takeSetting(op, st)) return;
    if (parts_.covers && covers(op, st)) {
        addCover(st);
        return;
    }
    switch (op.kind) {
        case DrawOp::Kind::Line:
            addLine(op, st);
            break;
        case DrawOp::Kind::Cubic:
            addCubic(op, st);
            break;
        case DrawOp::Kind::FillEllipse:
            if (parts_.sprites) {
                held_ = true;
                heldOp_ = op;
            } else {
                addEllipse(op, st);
            }
            break;
        case DrawOp::Kind::DrawEllipse:
            addEllipse(op, st);
            break;
        default:  // settings, taken above
            break;
    }
}

// Whether a stroke is opaque and covers every pixel of the picture wholly: every corner of the
// picture, a pixel further out, lies inside the stroke narrowed by a margin for QPainter's
// approximated round caps. A winding stroke counts only by the round cap at one of its ends.
bool ItemBuilder::covers(const DrawOp& op, const PenState& st) const {
    if (qAlpha(st.stroke) != 255 || !strokable(st) || pic_.isEmpty()) return false;
    if (op.kind != DrawOp::Kind::Line && op.kind != DrawOp::Kind::Cubic) return false;
    const double r = st.width / 2.0 * (1 - 1e-3) - 1.0;
    if (!(r > 0) || !std::isfinite(r)) return false;
    // A stroke lies within a strip as wide as its pen, and a strip holds the picture's corners
    // only when it is at least as wide as the picture's narrower side.
    if (2 * r < std::min(pic_.width(), pic_.height()) + 2) return false;
    const Box box = pictureBox(pic_, 1.0);
    if (op.kind == DrawOp::Kind::Line) {
        if (!finite(op.p[0]) || !finite(op.p[1])) return false;
        return capsuleReach(op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, r, box) == Reach::Covers;
    }
    for (const PointF& q : op.p)
        if (!finite(q)) return false;
    for (const PointF& end : {op.p[0], op.p[3]})
        if (capsuleReach(end.x, end.y, end.x, end.y, r, box) == Reach::Covers) return true;
    return false;
}

// The picture filled with the stroke's colour; the items before it are dropped from the batch
// being filled, and the batches before it are not drawn (see firstShownBatch).
void ItemBuilder::addCover(const PenState& st) {
    out_->clear();
    out_->covers = true;
    std::fill(rowCost_.begin(), rowCost_.end(), 0.0);
    Item& it = out_->items.emplace_back();
    it.type = Item::Cover;
    it.seg = Item::Segment{0, 0, 0, 0, 0, qPremultiply(st.stroke)};
    added(0, pic_.height() - 1, 0, 0.3 * pic_.width() * pic_.height());
}

void ItemBuilder::flushHeld(const PenState& st) {
    if (!held_) return;
    held_ = false;
    addEllipse(heldOp_, st);
}

// The item just added: its rows and its share of the work.
void ItemBuilder::added(double ymin, double ymax, double pad, double cost) {
    Item& it = out_->items.back();
    const int height = pic_.height();
    it.ya = rowAt(ymin - pad, height, false);
    it.yb = rowAt(ymax + pad, height, true);
    if (height <= 0) return;  // before the clamps: they need height - 1 >= 0
    const int a = std::clamp(it.ya, 0, height - 1);
    const int b = std::clamp(it.yb, 0, height - 1);
    if (b < a) return;
    const double share = cost / (b - a + 1);
    rowCost_[a] += share;
    rowCost_[b + 1] -= share;
}

void ItemBuilder::plainItem(const DrawOp& op, const PenState& st) {
    Item& it = out_->items.emplace_back();
    it.type = Item::Plain;
    it.plain = Item::Op{static_cast<uint32_t>(out_->ops.size()), st.stroke, st.fill, st.width};
    out_->ops.push_back(op);
    // The rows the shape can reach: its points (a curve stays within its control points)
    // or its ellipse, widened by the pen; every row where that is not finite.
    double ymin = 0, ymax = -1, xspan = 0, pad = 2;
    if (op.kind == DrawOp::Kind::Line || op.kind == DrawOp::Kind::Cubic) {
        const int n = op.kind == DrawOp::Kind::Line ? 2 : 4;
        ymin = ymax = op.p[0].y;
        double xmin = op.p[0].x, xmax = xmin;
        for (int i = 1; i < n; ++i) {
            ymin = std::min(ymin, double(op.p[i].y));
            ymax = std::max(ymax, double(op.p[i].y));
            xmin = std::min(xmin, double(op.p[i].x));
            xmax = std::max(xmax, double(op.p[i].x));
        }
        xspan = xmax - xmin;
        pad += st.width / 2.0;
    } else {
        Ellipse e;
        if (ellipseOf(op.rect, e)) {
            ymin = e.cy - e.ry;
            ymax = e.cy + e.ry;
            xspan = 2 * e.rx;
        }
        if (op.kind == DrawOp::Kind::DrawEllipse) pad += st.width / 2.0;
    }
    if (!std::isfinite(ymin - pad) || !std::isfinite(ymax + pad) || !std::isfinite(xspan)) {
        ymin = 0;
        ymax = pic_.height() - 1;
        pad = 0;
        xspan = pic_.width();
    }
    const double rows = std::min(ymax - ymin + 2 * pad, double(pic_.height()));
    const double cols = std::min(xspan + 2 * pad, double(pic_.width()));
    added(ymin, ymax, pad, 3000 + rows * cols * 0.5);
}

int ItemBuilder::pen(uint32_t argb, float width, Qt::PenCapStyle cap) {
    if (!pens_.empty()) {
        const QPen& last = pens_.back();
        if (last.color().rgba() == argb && last.widthF() == width && last.capStyle() == cap)
            return static_cast<int>(pens_.size()) - 1;
    }
    pens_.emplace_back(colour(argb), width, Qt::SolidLine, cap, Qt::RoundJoin);
    return static_cast<int>(pens_.size()) - 1;
}

void ItemBuilder::addLine(const DrawOp& op, const PenState& st) {
    if (!strokable(st) || !finite(op.p[0]) || !finite(op.p[1])) return;
    const double w = st.width;
    const double ax = op.p[0].x, ay = op.p[0].y, bx = op.p[1].x, by = op.p[1].y;
    if (w > kHugeExtent || !safe(ax) || !safe(ay) || !safe(bx) || !safe(by) ||
        (parts_.lines && w > kOwnLineMax)) {
        plainItem(op, st);
        return;
    }
    const double pad = w / 2 + 2;
    if (std::max(ax, bx) + pad < 0 || std::min(ax, bx) - pad > pic_.width() ||
        std::max(ay, by) + pad < 0 || std::min(ay, by) - pad > pic_.height())
        return;
    Item& it = out_->items.emplace_back();
    it.type = parts_.lines ? Item::Capsule : Item::Line;
    // A QPainter line keeps its pen's index where the colour would be.
    const uint32_t colour = parts_.lines
                                ? qPremultiply(st.stroke)
                                : static_cast<uint32_t>(pen(st.stroke, st.width, Qt::RoundCap));
    it.seg = Item::Segment{op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, st.width / 2, colour};
    const double length = std::fabs(bx - ax) + std::fabs(by - ay);
    added(std::min(ay, by), std::max(ay, by), pad, 60 + (length + w) * (w + 2) * 1.5);
}

// Whether an ellipse goes to a pre-rendered image.
bool ItemBuilder::spriteable(const Ellipse& e, double half) const {
    return parts_.sprites && ordinary(e, half) && std::max(e.rx, e.ry) + half <= kSpriteMax;
}

// A winding stroke, flattened to within kCurveTolerance of its curve, goes to the own
// rasteriser.
void ItemBuilder::addCubic(const DrawOp& op, const PenState& st) {
    if (!strokable(st)) return;
    bool near = true;
    for (const PointF& q : op.p) {
        if (!finite(q)) return;
        near = near && safe(q.x) && safe(q.y);
    }
    const double w = st.width;
    if (!parts_.lines || !parts_.ownCurves || w > kOwnLineMax || !near) {
        plainItem(op, st);
        return;
    }
    const Box hull = cubicBox(op.p);
    const double xmin = hull.x0, xmax = hull.x1, ymin = hull.y0, ymax = hull.y1;
    const double pad = w / 2 + 2;
    if (missesPicture(hull, pad, pic_)) return;
    Item& it = out_->items.emplace_back();
    it.type = Item::PolyLine;
    // The band that draws it flattens it (on its own thread).
    std::vector<QPointF>& points = out_->points;
    const auto first = static_cast<uint32_t>(points.size());
    for (const PointF& q : op.p) points.emplace_back(q.x, q.y);
    it.poly = Item::Points{first, st.width / 2, qPremultiply(st.stroke)};
    // Its cost, for where the bands meet: its pieces (about one every few pixels of its box's
    // size) and its area.
    const double pieces = 2 + (xmax - xmin + ymax - ymin) / 4;
    added(ymin, ymax, pad, 200.0 * pieces + (xmax - xmin + w) * (ymax - ymin + w) * 3);
}

void ItemBuilder::addEllipse(const DrawOp& op, const PenState& st) {
    Ellipse e;
    if (!ellipseOf(op.rect, e)) return;
    const bool outline = op.kind == DrawOp::Kind::DrawEllipse;
    if (outline && !strokable(st)) return;
    const double half = outline ? st.width / 2 : 0.0;
    if (outside(e, half, pic_)) return;
    if (!spriteable(e, half)) {
        plainItem(op, st);
        return;
    }
    const bool drawn = outline ? addBlit(1, st.stroke, 0, 0, 0, e.rx, e.ry, st.width, e.cx, e.cy)
                               : addBlit(0, st.fill, 0, e.rx, e.ry, 0, 0, 0, e.cx, e.cy);
    if (!drawn) plainItem(op, st);
}

// A fill followed by an outline about the same centre (a leaf) as one image; false when
// the pair does not qualify and the two go one by one.
bool ItemBuilder::addLeaf(const DrawOp& fill, const DrawOp& line, const PenState& st) {
    Ellipse f, o;
    if (!ellipseOf(fill.rect, f) || !ellipseOf(line.rect, o) || !strokable(st)) return false;
    if (f.cx != o.cx || f.cy != o.cy) return false;
    const double half = st.width / 2;
    if (!spriteable(f, 0.0) || !spriteable(o, half)) return false;
    if (outside(f, 0.0, pic_) && outside(o, half, pic_)) return true;  // nothing to draw
    return addBlit(2, st.fill, st.stroke, f.rx, f.ry, o.rx, o.ry, st.width, f.cx, f.cy);
}

// False when the image cache is full for this pass (the shape is then drawn directly).
bool ItemBuilder::addBlit(int kind, uint32_t argb, uint32_t argb2, double rx, double ry, double rx2,
                          double ry2, double width, double cx, double cy) {
    int ix = 0, iy = 0;
    const Stamp* image = sprites_.find(kind, argb, argb2, rx, ry, rx2, ry2, width, cx, cy, ix, iy);
    if (!image) return false;
    Item& it = out_->items.emplace_back();
    it.type = Item::Blit;
    it.blit = Item::Sprite{image, ix, iy};
    added(iy, iy + image->image.height() - 1, 0,
          40 + image->image.width() * image->image.height() * 0.4);
    return true;
}

}  // namespace ramelo::raster
