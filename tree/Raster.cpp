#include "tree/Raster.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ramelo::raster {

namespace {

constexpr double kPi = std::numbers::pi;
// Coordinates QPainter gets for shapes that are not clipped first stay within this bound.
constexpr double kSafeCoord = 1.0e6;

struct Box {
    double x0, y0, x1, y1;
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

Box pictureBox(const QSize& image, double margin) {
    return Box{-margin, -margin, image.width() + margin, image.height() + margin};
}

bool finite(PointF p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool safe(double v) {
    return std::fabs(v) <= kSafeCoord;
}

QColor colour(uint32_t argb) {
    return QColor::fromRgba(argb);
}

// Liang-Barsky: shortens the segment a-b to its part inside `box`; false when none is.
bool clipNear(double& ax, double& ay, double& bx, double& by, const Box& box) {
    const double dx = bx - ax;
    const double dy = by - ay;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - box.x0, box.x1 - ax, ay - box.y0, box.y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const double sx = ax;
    const double sy = ay;
    // With far-away ends the products lose the low digits: keep the clipped ends in the box.
    ax = std::clamp(sx + t0 * dx, box.x0, box.x1);
    ay = std::clamp(sy + t0 * dy, box.y0, box.y1);
    bx = std::clamp(sx + t1 * dx, box.x0, box.x1);
    by = std::clamp(sy + t1 * dy, box.y0, box.y1);
    return std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by);
}

// Halves a segment with far-away ends until its pieces are near enough to clip exactly,
// keeping only the pieces whose bounds meet the box (a straight segment has few of those).
void collectPieces(double ax, double ay, double bx, double by, const Box& box, int depth,
                   std::vector<QLineF>& out) {
    if (std::max(ax, bx) < box.x0 || std::min(ax, bx) > box.x1 || std::max(ay, by) < box.y0 ||
        std::min(ay, by) > box.y1)
        return;
    if ((safe(ax) && safe(ay) && safe(bx) && safe(by)) || depth > 256) {
        if (clipNear(ax, ay, bx, by, box)) out.emplace_back(ax, ay, bx, by);
        return;
    }
    const double mx = ax * 0.5 + bx * 0.5;
    const double my = ay * 0.5 + by * 0.5;
    collectPieces(ax, ay, mx, my, box, depth + 1, out);
    collectPieces(mx, my, bx, by, box, depth + 1, out);
}

// The part of the segment a-b inside `box`; false when none is.
bool clipSegment(double& ax, double& ay, double& bx, double& by, const Box& box) {
    if (safe(ax) && safe(ay) && safe(bx) && safe(by)) return clipNear(ax, ay, bx, by, box);
    std::vector<QLineF> pieces;
    collectPieces(ax, ay, bx, by, box, 0, pieces);
    if (pieces.empty()) return false;
    ax = pieces.front().x1();
    ay = pieces.front().y1();
    bx = pieces.back().x2();
    by = pieces.back().y2();
    return true;
}

using Poly = std::vector<QPointF>;

// Sutherland-Hodgman against the four sides of `box`; the polygon must be convex.
Poly clipConvex(const Poly& in, const Box& box) {
    Poly cur = in;
    for (int side = 0; side < 4 && !cur.empty(); ++side) {
        auto inside = [&](const QPointF& p) {
            switch (side) {
                case 0:
                    return p.x() >= box.x0;
                case 1:
                    return p.x() <= box.x1;
                case 2:
                    return p.y() >= box.y0;
                default:
                    return p.y() <= box.y1;
            }
        };
        auto cross = [&](const QPointF& a, const QPointF& b) {
            const double bound = side == 0   ? box.x0
                                 : side == 1 ? box.x1
                                 : side == 2 ? box.y0
                                             : box.y1;
            const double va = side < 2 ? a.x() : a.y();
            const double vb = side < 2 ? b.x() : b.y();
            const double t = (bound - va) / (vb - va);
            return QPointF(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()));
        };
        Poly out;
        out.reserve(cur.size() + 4);
        for (size_t i = 0; i < cur.size(); ++i) {
            const QPointF& a = cur[i];
            const QPointF& b = cur[(i + 1) % cur.size()];
            const bool ina = inside(a);
            const bool inb = inside(b);
            if (ina) out.push_back(a);
            if (ina != inb) out.push_back(cross(a, b));
        }
        cur.swap(out);
    }
    // Rounding at far-away crossings may leave a point a hair outside: keep every point in.
    for (QPointF& p : cur) {
        p.setX(std::clamp(p.x(), box.x0, box.x1));
        p.setY(std::clamp(p.y(), box.y0, box.y1));
    }
    return cur;
}

double signedArea(const Poly& p) {
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const QPointF& u = p[i];
        const QPointF& v = p[(i + 1) % p.size()];
        a += u.x() * v.y() - v.x() * u.y();
    }
    return a / 2;
}

// Adds the part of a convex polygon inside `box` to `path`, turning it the way `positive` asks
// (so that, under the winding rule, pieces of one turn unite and a piece of the other cuts).
void addConvex(QPainterPath& path, const Poly& poly, const Box& box, bool positive) {
    if (poly.size() < 3) return;
    Poly c = clipConvex(poly, box);
    if (c.size() < 3) return;
    if ((signedArea(c) > 0) != positive) std::reverse(c.begin(), c.end());
    path.addPolygon(QPolygonF(QList<QPointF>(c.begin(), c.end())));
    path.closeSubpath();
}

Poly boxPolygon(const Box& b) {
    return {QPointF(b.x0, b.y0), QPointF(b.x1, b.y0), QPointF(b.x1, b.y1), QPointF(b.x0, b.y1)};
}

// Angle step that keeps the chord of an arc of radius r within 1/20 pixel of the arc.
double arcStep(double r) {
    const double step = std::sqrt(8.0 * 0.05 / std::max(r, 1e-9));
    return std::min(step, kPi / 32);
}

// The ellipse with radii rx, ry about (cx, cy), as a convex polygon that covers what of it can
// reach `box`. For a circle far from the box only the arc facing the box is traced.
Poly ellipsePolygon(double cx, double cy, double rx, double ry, const Box& box) {
    if (!(rx > 0 && ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return {};
    const double nx = std::clamp(cx, box.x0, box.x1) - cx;
    const double ny = std::clamp(cy, box.y0, box.y1) - cy;
    const double rmin = std::min(rx, ry);
    const double rmax = std::max(rx, ry);
    if (std::hypot(nx, ny) >= rmax) return {};  // misses the box
    double far = 0.0;
    for (double x : {box.x0, box.x1})
        for (double y : {box.y0, box.y1}) far = std::max(far, std::hypot(x - cx, y - cy));
    if (far <= rmin) return boxPolygon(box);  // covers the box
    const double step = arcStep(rmax);
    Poly poly;
    if (rx == ry && !box.contains(cx, cy)) {
        // A wedge from the centre over the angles at which the box is seen from it (< pi).
        const double mid = std::atan2((box.y0 + box.y1) / 2 - cy, (box.x0 + box.x1) / 2 - cx);
        double lo = 0.0;
        double hi = 0.0;
        for (double x : {box.x0, box.x1}) {
            for (double y : {box.y0, box.y1}) {
                double d = std::atan2(y - cy, x - cx) - mid;
                d = std::remainder(d, 2 * kPi);
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        }
        const int n = std::clamp(static_cast<int>(std::ceil((hi - lo) / step)), 1, 1 << 20);
        poly.reserve(n + 2);
        poly.emplace_back(cx, cy);
        for (int i = 0; i <= n; ++i) {
            const double a = mid + lo + (hi - lo) * i / n;
            poly.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
        }
        return poly;
    }
    const int n = std::clamp(static_cast<int>(std::ceil(2 * kPi / step)), 16, 1 << 16);
    poly.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        poly.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return poly;
}

// The round-capped stroke of width 2r along a-b, as convex pieces added to `path`.
void addCapsule(QPainterPath& path, double ax, double ay, double bx, double by, double r,
                const Box& box) {
    addConvex(path, ellipsePolygon(ax, ay, r, r, box), box, true);
    addConvex(path, ellipsePolygon(bx, by, r, r, box), box, true);
    const double len = std::hypot(bx - ax, by - ay);
    if (!(len > 0) || !std::isfinite(len)) return;
    const double nx = -(by - ay) / len * r;
    const double ny = (bx - ax) / len * r;
    addConvex(path,
              {QPointF(ax + nx, ay + ny), QPointF(bx + nx, by + ny), QPointF(bx - nx, by - ny),
               QPointF(ax - nx, ay - ny)},
              box, true);
}

void fillPath(QPainter& painter, const QPainterPath& path, uint32_t argb) {
    if (path.isEmpty()) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(argb));
    painter.drawPath(path);
}

QPen roundPen(uint32_t argb, double width) {
    QPen pen(colour(argb), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// A cubic piece as a polyline of `n` pieces, for curves QPainter must not see whole.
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
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            addCapsule(path, pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), w / 2, box);
        fillPath(painter, path, st.stroke);
        return;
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

struct Ellipse {
    double cx, cy, rx, ry;
};

bool ellipseOf(const RectF& r, Ellipse& e) {
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
        !std::isfinite(r.bottom))
        return false;
    e.cx = (static_cast<double>(r.left) + r.right) / 2;
    e.cy = (static_cast<double>(r.top) + r.bottom) / 2;
    e.rx = std::fabs(static_cast<double>(r.right) - r.left) / 2;
    e.ry = std::fabs(static_cast<double>(r.bottom) - r.top) / 2;
    return true;
}

// True when the ellipse widened by `pad` cannot touch the picture.
bool outside(const Ellipse& e, double pad, const QSize& image) {
    return e.cx + e.rx + pad < -2 || e.cy + e.ry + pad < -2 ||
           e.cx - e.rx - pad > image.width() + 2 || e.cy - e.ry - pad > image.height() + 2;
}

bool ordinary(const Ellipse& e, double pad) {
    return safe(e.cx) && safe(e.cy) && e.rx + pad <= kHugeExtent && e.ry + pad <= kHugeExtent;
}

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
    if (e.rx > half && e.ry > half)
        addConvex(path, ellipsePolygon(e.cx, e.cy, e.rx - half, e.ry - half, box), box, false);
    fillPath(painter, path, st.stroke);
}

bool strokable(const PenState& st) {
    return std::isfinite(st.width) && st.width > 0;
}

void plainLine(QPainter& painter, const DrawOp& op, const PenState& st, const QSize& image) {
    if (!finite(op.p[0]) || !finite(op.p[1])) return;
    strokePolyline(painter, {QPointF(op.p[0].x, op.p[0].y), QPointF(op.p[1].x, op.p[1].y)}, st,
                   image);
}

void plainCubic(QPainter& painter, const DrawOp& op, const PenState& st, const QSize& image) {
    for (const PointF& p : op.p)
        if (!finite(p)) return;
    bool near = st.width <= kHugeExtent;
    for (const PointF& p : op.p) near = near && safe(p.x) && safe(p.y);
    if (!near) {
        strokePolyline(painter, flatten(op, 64), st, image);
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
bool takeSetting(const DrawOp& op, PenState& st) {
    switch (op.kind) {
        case DrawOp::Kind::Reset:
            return true;
        case DrawOp::Kind::SetStroke:
            st.stroke = op.argb;
            st.width = op.thickness;
            return true;
        case DrawOp::Kind::SetFill:
            st.fill = op.argb;
            return true;
        default:
            return false;
    }
}

void renderPlain(QImage& image, const DrawOp* ops, size_t count, PenState& st) {
    QPainter painter;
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

// ---------------------------------------------------------------------------------------
// The fast method. The batch is first turned into items (main thread): opaque pens of
// kDiscMin pixels or more become a flat-capped line plus a pre-rendered disc at each end
// (the same union as a round cap; where both overlap the same opaque colour is blended
// twice, which only firms up edge pixels), leaves become pre-rendered images placed at
// whole pixels (one image per sub-pixel offset), everything else is drawn as the plain
// method draws it. The items are then drawn in order in two horizontal bands at once.

// Pens up to this wide are stroked by the own span rasteriser.
constexpr double kOwnLineMax = 256.0;
// Discs and leaves up to this extent are pre-rendered.
constexpr double kSpriteMax = 48.0;
// How flat a piece of a flattened curve must be: the control points' distances from its chord,
// summed, at most this many pixels. QPainter fills its curve outlines flattened to the same
// measure, so the chords cut the bends as deep as its outlines do.
constexpr double kCurveFlatness = 0.25;

// The cubic a-b-c-d as the end points of pieces halved until each is flat enough (at most
// 2^9 pieces); the start point is not included.
void flattenAdaptive(QPointF a, QPointF b, QPointF c, QPointF d, double flatness,
                     std::vector<QPointF>& out) {
    struct Piece {
        QPointF p[4];
        int depth;
    };
    Piece stack[12];
    int top = 0;
    stack[0] = Piece{{a, b, c, d}, 9};
    while (top >= 0) {
        Piece& q = stack[top];
        const QPointF& p0 = q.p[0];
        const double cx = q.p[3].x() - p0.x();
        const double cy = q.p[3].y() - p0.y();
        double len = std::fabs(cx) + std::fabs(cy);
        double off;
        if (len > 1.0) {
            off = std::fabs(cx * (p0.y() - q.p[1].y()) - cy * (p0.x() - q.p[1].x())) +
                  std::fabs(cx * (p0.y() - q.p[2].y()) - cy * (p0.x() - q.p[2].x()));
        } else {
            off = std::fabs(p0.x() - q.p[1].x()) + std::fabs(p0.y() - q.p[1].y()) +
                  std::fabs(p0.x() - q.p[2].x()) + std::fabs(p0.y() - q.p[2].y());
            len = 1.0;
        }
        if (off < flatness * len || q.depth == 0) {
            out.push_back(q.p[3]);
            --top;
            continue;
        }
        // de Casteljau halves: the first half goes on top, the second stays below it
        const QPointF ab = (q.p[0] + q.p[1]) / 2, bc = (q.p[1] + q.p[2]) / 2,
                      cd = (q.p[2] + q.p[3]) / 2;
        const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2;
        const QPointF mid = (abc + bcd) / 2;
        const int depth = q.depth - 1;
        Piece first{{q.p[0], ab, abc, mid}, depth};
        q = Piece{{mid, bcd, cd, q.p[3]}, depth};
        stack[++top] = first;
    }
}
// Pre-rendered images kept between batches, at most.
constexpr size_t kSpriteCacheMax = 4096;

struct SpriteKey {
    int kind;  // 0 filled ellipse, 1 outlined ellipse, 2 both (a leaf: filled, then outlined)
    uint32_t argb, argb2;  // fill (or outline) colour; the outline colour of a leaf
    double rx, ry, rx2, ry2, width, fx, fy;
    bool operator==(const SpriteKey&) const = default;
};

struct SpriteKeyHash {
    size_t operator()(const SpriteKey& k) const {
        size_t h = std::hash<uint32_t>()(k.argb) ^ (static_cast<size_t>(k.kind) << 1);
        h = h * 1000003u ^ std::hash<uint32_t>()(k.argb2);
        for (double v : {k.rx, k.ry, k.rx2, k.ry2, k.width, k.fx, k.fy})
            h = h * 1000003u ^ std::hash<double>()(v);
        return h;
    }
};

struct Stamp;

// One compiled operation, kept small: a pass has tens of thousands of them and both bands
// read every one.
struct Item {
    enum Type : uint8_t { Line, Capsule, PolyLine, Blit, Plain } type = Line;
    int ya = 0, yb = 0;  // the picture rows the item can touch
    struct Segment {     // Line, Capsule: the end points, half the pen width, and the colour
        float x1, y1, x2, y2, r;
        uint32_t premul;  // Line: the index of its QPen instead
    };
    struct Points {  // PolyLine: its points in the batch, half the pen width, the colour
        uint32_t first, count;
        float r;
        uint32_t premul;
    };
    struct Sprite {
        const Stamp* image;
        int ix, iy;
    };
    struct Op {  // Plain: the operation in the batch and the settings it is drawn with
        uint32_t index;
        uint32_t stroke, fill;
        float width;
    };
    union {
        Segment seg;
        Points poly;
        Sprite blit;
        Op plain;
    };
    Item() : seg{} {}
};

// A run of compiled operations with what they refer to. Once handed to the band threads a
// batch is not changed again before the pass ends.
struct Batch {
    std::vector<Item> items;
    std::vector<QPointF> points;  // of the flattened curves
    std::vector<DrawOp> ops;      // of the plain items
    void clear() {
        items.clear();
        points.clear();
        ops.clear();
    }
};

// Premultiplied x times a / 255, rounded (per channel).
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

// floor and ceil into int without a library call, for values well inside the int range (the
// fast method only sees coordinates within kSafeCoord).
inline int ifloor(double v) {
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}
inline int iceil(double v) {
    const int i = static_cast<int>(v);
    return i + (v > i ? 1 : 0);
}

// The row at or above v (or at or below it, `up`), held within -1 .. height; -1 for NaN.
inline int rowAt(double v, int height, bool up) {
    if (!(v > -1.0)) return -1;
    if (v >= height) return height;
    return up ? iceil(v) : ifloor(v);
}

// A pre-rendered shape with, for each of its rows, the groups of four pixels that matter: the
// first and last that are not wholly transparent, and which of them are wholly opaque (copied
// rather than blended) or wholly transparent (skipped). Its width is a multiple of four.
struct Stamp {
    QImage image;
    struct Row {
        int first = 1, last = 0;  // groups first .. last; none when first > last
        uint32_t opaque = 0, clear = 0;
    };
    std::vector<Row> rows;

    explicit Stamp(QImage img) : image(std::move(img)), rows(static_cast<size_t>(image.height())) {
        const int groups = image.width() / 4;
        for (int y = 0; y < image.height(); ++y) {
            const auto* px = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            Row& r = rows[static_cast<size_t>(y)];
            for (int g = 0; g < groups; ++g) {
                bool allOpaque = true, allClear = true;
                for (int i = 0; i < 4; ++i) {
                    const uint32_t a = px[g * 4 + i] >> 24;
                    allOpaque = allOpaque && a == 255;
                    allClear = allClear && px[g * 4 + i] == 0;
                }
                if (!allClear) {
                    if (r.first > r.last) r.first = g;
                    r.last = g;
                }
                if (g < 32) {
                    if (allOpaque) r.opaque |= 1u << g;
                    if (allClear) r.clear |= 1u << g;
                }
            }
        }
    }
};

// Source-over of a stamp at (ix, iy) of the picture into the band view that holds picture rows
// top .. top + view.height() - 1.
void blit(QImage& view, int top, const Stamp& stamp, int ix, int iy) {
    const QImage& sprite = stamp.image;
    const int x0 = std::max(ix, 0);
    const int x1 = std::min(ix + sprite.width(), view.width());
    const int y0 = std::max(iy, top);
    const int y1 = std::min(iy + sprite.height(), top + view.height());
    if (x0 >= x1) return;
    uchar* dbits = view.bits();
    const qsizetype dbpl = view.bytesPerLine();
    const uchar* sbits = sprite.constBits();
    const qsizetype sbpl = sprite.bytesPerLine();
    auto one = [](uint32_t& d, uint32_t s) { d = s + byteMul(d, 255 - (s >> 24)); };
    for (int y = y0; y < y1; ++y) {
        const Stamp::Row& r = stamp.rows[static_cast<size_t>(y - iy)];
        if (r.first > r.last) continue;
        // Sprite columns sx .. end - 1; the picture column is ix + sx.
        int sx = std::max(x0 - ix, r.first * 4);
        const int end = std::min(x1 - ix, (r.last + 1) * 4);
        const auto* src = reinterpret_cast<const uint32_t*>(sbits + (y - iy) * sbpl);
        auto* dst = reinterpret_cast<uint32_t*>(dbits + (y - top) * dbpl) + ix;
        for (; sx < end && (sx & 3); ++sx) one(dst[sx], src[sx]);
#ifdef __SSE2__
        // Four pixels at a time, with the same rounding as byteMul: each channel of the
        // picture times (255 - source alpha), plus its high byte and 128, over 256.
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi32(255);
        const __m128i half = _mm_set1_epi16(0x80);
#endif
        for (; sx + 4 <= end; sx += 4) {
            const int g = sx >> 2;
            const uint32_t bit = g < 32 ? 1u << g : 0u;
            if (r.clear & bit) continue;
            if (r.opaque & bit) {
                std::memcpy(dst + sx, src + sx, 16);
                continue;
            }
#ifdef __SSE2__
            const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + sx));
            const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + sx));
            __m128i inv = _mm_sub_epi32(full, _mm_srli_epi32(sp, 24));
            inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi32(inv, inv));
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi32(inv, inv));
            lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
            const __m128i out = _mm_add_epi8(sp, _mm_packus_epi16(lo, hi));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + sx), out);
#else
            for (int i = 0; i < 4; ++i) one(dst[sx + i], src[sx + i]);
#endif
        }
        for (; sx < end; ++sx) one(dst[sx], src[sx]);
    }
}

// Narrows [x0, x1] to where lo < m x + c < hi (with inv = 1 / m); false when nothing is left.
inline bool limit(double m, double inv, double c, double lo, double hi, double& x0, double& x1) {
    if (m == 0) return c > lo && c < hi;
    double a = (lo - c) * inv;
    double b = (hi - c) * inv;
    if (a > b) std::swap(a, b);
    x0 = std::max(x0, a);
    x1 = std::min(x1, b);
    return x0 <= x1;
}

// A round-capped segment a-b of half-width R (up to the pixel centres it reaches), and row by
// row the columns whose centres it can reach: the span of the two end discs and of the band
// between them.
struct CapsuleShape {
    double ax, ay, bx, by, R;
    double dx, dy, len2, len, inv2, mPerp, mProj, invPerp, invProj, R2;

    CapsuleShape(double ax_, double ay_, double bx_, double by_, double R_)
        : ax(ax_), ay(ay_), bx(bx_), by(by_), R(R_) {
        dx = bx - ax;
        dy = by - ay;
        len2 = dx * dx + dy * dy;
        len = std::sqrt(len2);
        inv2 = len2 > 0 ? 1.0 / len2 : 0.0;
        mPerp = len > 0 ? dy / len : 0.0;  // slopes in x of the distance across
        mProj = dx * inv2;                 // and of the place along the segment
        invPerp = mPerp != 0 ? 1.0 / mPerp : 0.0;
        invProj = mProj != 0 ? 1.0 / mProj : 0.0;
        R2 = R * R;
    }
    int firstRow() const { return ifloor(std::min(ay, by) - R); }
    int lastRow() const { return iceil(std::max(ay, by) + R); }

    // Columns xs .. xe of row y (within 0 .. W-1); false when the row has none.
    bool span(int y, int W, int& xs, int& xe) const {
        const double yc = y + 0.5;
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (int end = 0; end < 2; ++end) {
            const double cx = end ? bx : ax;
            const double h = R2 - (yc - (end ? by : ay)) * (yc - (end ? by : ay));
            if (h > 0) {
                const double w = std::sqrt(h);
                lo = std::min(lo, cx - w);
                hi = std::max(hi, cx + w);
            }
        }
        if (len > 0) {
            double x0 = -std::numeric_limits<double>::infinity();
            double x1 = -x0;
            // |perpendicular distance| < R and 0 <= projection <= 1
            if (limit(mPerp, invPerp, -(ax * mPerp) - (yc - ay) * dx / len, -R, R, x0, x1) &&
                limit(mProj, invProj, -(ax * mProj) + (yc - ay) * dy * inv2, 0.0, 1.0, x0, x1)) {
                lo = std::min(lo, x0);
                hi = std::max(hi, x1);
            }
        }
        lo = std::max(lo, -1.0);
        hi = std::min(hi, W + 1.0);
        if (!(lo <= hi)) return false;
        xs = std::max(0, ifloor(lo - 0.5));
        xe = std::min(W - 1, iceil(hi - 0.5));
        return xs <= xe;
    }
};

// Visits every pixel of rows y0 .. y1 and columns 0 .. W-1 whose centre lies within R of the
// segment a-b, with the squared distance: f(x, y, d2).
template <class F>
void capsuleSpans(double ax, double ay, double bx, double by, double R, int y0, int y1, int W,
                  F&& f) {
    const CapsuleShape c(ax, ay, bx, by, R);
    y0 = std::max(y0, c.firstRow());
    y1 = std::min(y1, c.lastRow());
    for (int y = y0; y <= y1; ++y) {
        int xs, xe;
        if (!c.span(y, W, xs, xe)) continue;
        const double ry = y + 0.5 - ay;
        for (int x = xs; x <= xe; ++x) {
            const double rx = x + 0.5 - ax;
            double t = (rx * c.dx + ry * c.dy) * c.inv2;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const double px = rx - t * c.dx;
            const double py = ry - t * c.dy;
            const double d2 = px * px + py * py;
            if (d2 < c.R2) f(x, y, d2);
        }
    }
}

// Coverage 0..255 of a pixel whose centre lies sqrt(d2) from the middle of a stroke of
// half-width R - 0.5: clamp(R - d).
inline uint32_t coverage(double d2, double R, double inner) {
    if (d2 <= inner) return 255;
    const double c = (R - std::sqrt(d2)) * 255.0 + 0.5;
    return c <= 0 ? 0 : (c >= 255 ? 255 : static_cast<uint32_t>(c));
}

inline void blendCovered(uint32_t& dst, uint32_t premul, uint32_t a, bool opaque) {
    if (a == 0) return;
    if (a == 255 && opaque) {
        dst = premul;
        return;
    }
    const uint32_t s = a == 255 ? premul : byteMul(premul, a);
    dst = s + byteMul(dst, 255 - (s >> 24));
}

// A round-capped stroke of half-width r along a-b into the band view (picture rows top ..).
// Each pixel's coverage is clamp(r + 0.5 - d) for the distance d of its centre to the
// segment.
void capsule(QImage& view, int top, double ax, double ay, double bx, double by, double r,
             uint32_t premul) {
    const double R = r + 0.5;
    const double full = R - 1;  // centres this near the middle are covered wholly
    const bool opaque = (premul >> 24) == 255;
    uchar* bits = view.bits();
    const qsizetype bpl = view.bytesPerLine();
    const CapsuleShape c(ax, ay, bx, by, R);
    const int y0 = std::max(top, c.firstRow());
    const int y1 = std::min(top + view.height() - 1, c.lastRow());
    // Along the segment the distance of a centre is its distance across, linear in x; only
    // beyond the ends is it the distance to the end point.
    const bool body = c.len > 0;
    const double ux = body ? c.dx / c.len : 0.0;
    const double uy = body ? c.dy / c.len : 0.0;
    for (int y = y0; y <= y1; ++y) {
        int xs, xe;
        if (!c.span(y, view.width(), xs, xe)) continue;
        auto* row = reinterpret_cast<uint32_t*>(bits + (y - top) * bpl);
        const double ry = y + 0.5 - ay;
        const double alongY = uy * ry;
        const double acrossY = ux * ry;
        int x = xs;
#ifdef __SSE2__
        // Four pixels at a time in single precision (relative to the start point the values
        // are small), each covered clamp(R - d) as below; a pixel out of reach gets 0, which
        // leaves it as it is.
        if (xe - xs >= 3) {
            const __m128 vux = _mm_set1_ps(static_cast<float>(ux));
            const __m128 vuy = _mm_set1_ps(static_cast<float>(uy));
            const __m128 vAlongY = _mm_set1_ps(static_cast<float>(alongY));
            const __m128 vAcrossY = _mm_set1_ps(static_cast<float>(acrossY));
            const __m128 vLen = _mm_set1_ps(static_cast<float>(c.len));
            const __m128 vDx = _mm_set1_ps(static_cast<float>(c.dx));
            const __m128 vDy = _mm_set1_ps(static_cast<float>(c.dy));
            const __m128 vRy = _mm_set1_ps(static_cast<float>(ry));
            const __m128 vR = _mm_set1_ps(static_cast<float>(R));
            const __m128 zeroF = _mm_setzero_ps();
            const __m128 scale = _mm_set1_ps(255.0f);
            const __m128 halfF = _mm_set1_ps(0.5f);
            const __m128 steps = _mm_set_ps(3.5f, 2.5f, 1.5f, 0.5f);
            const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            const __m128 bodyMask = body ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : zeroF;
            const __m128i zero = _mm_setzero_si128();
            const __m128i half = _mm_set1_epi16(0x80);
            const __m128i colour =
                _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(premul)), zero);
            for (; x + 3 <= xe; x += 4) {
                const __m128 rx = _mm_add_ps(_mm_set1_ps(static_cast<float>(x - ax)), steps);
                const __m128 along = _mm_add_ps(_mm_mul_ps(vux, rx), vAlongY);
                const __m128 inBody = _mm_and_ps(
                    bodyMask, _mm_and_ps(_mm_cmpge_ps(along, zeroF), _mm_cmple_ps(along, vLen)));
                const __m128 across =
                    _mm_and_ps(absMask, _mm_sub_ps(vAcrossY, _mm_mul_ps(vuy, rx)));
                // Beyond the ends: the distance to the nearer end point.
                const __m128 past = _mm_and_ps(bodyMask, _mm_cmpge_ps(along, zeroF));
                const __m128 ex = _mm_sub_ps(rx, _mm_and_ps(past, vDx));
                const __m128 ey = _mm_sub_ps(vRy, _mm_and_ps(past, vDy));
                const __m128 capD = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
                const __m128 d = _mm_or_ps(_mm_and_ps(inBody, across), _mm_andnot_ps(inBody, capD));
                __m128 cov = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(vR, d), scale), halfF);
                cov = _mm_min_ps(_mm_max_ps(cov, zeroF), scale);
                const __m128i a = _mm_cvttps_epi32(cov);  // 0 .. 255 per pixel
                auto* dst = row + x;
                const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                // Each pixel's coverage over its four channels, two pixels per register.
                const __m128i a16 = _mm_packs_epi32(a, a);  // a0 a1 a2 a3 (x2)
                const __m128i aLo2 = _mm_unpacklo_epi64(_mm_shufflelo_epi16(a16, 0x00),
                                                        _mm_shufflelo_epi16(a16, 0x55));
                const __m128i aHi2 = _mm_unpacklo_epi64(_mm_shufflelo_epi16(a16, 0xAA),
                                                        _mm_shufflelo_epi16(a16, 0xFF));
                auto mulDiv = [&](__m128i v, __m128i f) {  // v x f / 255, rounded as byteMul
                    __m128i t = _mm_mullo_epi16(v, f);
                    return _mm_srli_epi16(
                        _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
                };
                const __m128i sLo = mulDiv(colour, aLo2);  // the source at its coverage
                const __m128i sHi = mulDiv(colour, aHi2);
                // 255 - source alpha, over each pixel's four channels.
                const __m128i full16 = _mm_set1_epi16(255);
                const __m128i invLo = _mm_sub_epi16(
                    full16, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF));
                const __m128i invHi = _mm_sub_epi16(
                    full16, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF));
                const __m128i dLo = mulDiv(_mm_unpacklo_epi8(dp, zero), invLo);
                const __m128i dHi = mulDiv(_mm_unpackhi_epi8(dp, zero), invHi);
                const __m128i out =
                    _mm_packus_epi16(_mm_add_epi16(sLo, dLo), _mm_add_epi16(sHi, dHi));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
            }
        }
#endif
        for (; x <= xe; ++x) {
            const double rx = x + 0.5 - ax;
            const double along = ux * rx + alongY;
            double d;
            if (body && along >= 0 && along <= c.len) {
                d = std::fabs(acrossY - uy * rx);
            } else {
                const bool before = along < 0 || !body;
                const double ex = before ? rx : rx - c.dx;
                const double ey = before ? ry : ry - c.dy;
                const double e2 = ex * ex + ey * ey;
                if (e2 >= c.R2) continue;
                d = std::sqrt(e2);
            }
            if (d >= R) continue;
            if (d <= full) {
                if (opaque) {
                    row[x] = premul;
                } else {
                    row[x] = premul + byteMul(row[x], 255 - (premul >> 24));
                }
                continue;
            }
            const double cov = (R - d) * 255.0 + 0.5;
            const uint32_t a = cov >= 255 ? 255 : static_cast<uint32_t>(cov);
            blendCovered(row[x], premul, a, opaque);
        }
    }
}

// A round-capped stroke of half-width r along a polyline (a flattened curve): each pixel is
// covered once, by its distance to the nearest piece, so joints are not blended twice.
// `nearest` is scratch space for the squared distances over the stroke's bounds.
void polyCapsule(QImage& view, int top, const QPointF* pts, int count, double r, uint32_t premul,
                 std::vector<float>& nearest) {
    const double R = r + 0.5;
    double xmin = pts[0].x(), xmax = xmin, ymin = pts[0].y(), ymax = ymin;
    for (int i = 1; i < count; ++i) {
        xmin = std::min(xmin, pts[i].x());
        xmax = std::max(xmax, pts[i].x());
        ymin = std::min(ymin, pts[i].y());
        ymax = std::max(ymax, pts[i].y());
    }
    const int x0 = std::max(0, ifloor(xmin - R));
    const int x1 = std::min(view.width() - 1, iceil(xmax + R));
    const int y0 = std::max(top, ifloor(ymin - R));
    const int y1 = std::min(top + view.height() - 1, iceil(ymax + R));
    if (x0 > x1 || y0 > y1) return;
    const int bw = x1 - x0 + 1;
    const float far = std::numeric_limits<float>::infinity();
    nearest.assign(static_cast<size_t>(bw) * (y1 - y0 + 1), far);
    for (int i = 0; i + 1 < count; ++i) {
        capsuleSpans(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), R, y0, y1, x1 + 1,
                     [&](int x, int y, double d2) {
                         if (x < x0) return;
                         float& n = nearest[static_cast<size_t>(y - y0) * bw + (x - x0)];
                         n = std::min(n, static_cast<float>(d2));
                     });
    }
    const double inner = R > 1 ? (R - 1) * (R - 1) : -1.0;
    const bool opaque = (premul >> 24) == 255;
    uchar* bits = view.bits();
    const qsizetype bpl = view.bytesPerLine();
    for (int y = y0; y <= y1; ++y) {
        const float* n = &nearest[static_cast<size_t>(y - y0) * bw];
        auto* row = reinterpret_cast<uint32_t*>(bits + (y - top) * bpl);
        for (int x = x0; x <= x1; ++x) {
            const float d2 = n[x - x0];
            if (d2 != far) blendCovered(row[x], premul, coverage(d2, R, inner), opaque);
        }
    }
}

// Blends `premul` at coverage a (0..255) over one pixel.
inline void blendPixel(uint32_t& dst, uint32_t premul, uint32_t a) {
    const uint32_t s = byteMul(premul, a);
    dst = s + byteMul(dst, 255 - (s >> 24));
}

// A pen of one pixel or less, as QPainter's thin-line stroker draws it: one step per pixel
// along the major axis over the segment widened by half a pixel at each end (the end pixels
// partly covered), the line's position at each step shared between the two nearest pixels
// across. A segment of length 0 draws nothing.
void thinLine(QImage& view, int top, const QSize& pic, double ax, double ay, double bx, double by,
              uint32_t premul) {
    if (ax == bx && ay == by) return;
    // Like that stroker, first cut the segment to the picture widened by one pixel (two past
    // the far edges): where the cut moves the lower end, the steps move with it.
    const double xmin = -1, xmax = pic.width() + 1, ymin = -1, ymax = pic.height() + 1;
    auto cut = [](double& u1, double& v1, double& u2, double& v2, double lo, double hi) {
        if (u1 > u2) {
            std::swap(u1, u2);
            std::swap(v1, v2);
        }
        if (u2 < lo || u1 > hi) return false;
        if (u1 < lo) {
            v1 += (v2 - v1) / (u2 - u1) * (lo - u1);
            u1 = lo;
        }
        if (u2 > hi) {
            v2 += (v2 - v1) / (u2 - u1) * (hi - u2);
            u2 = hi;
        }
        return true;
    };
    if (!cut(ax, ay, bx, by, xmin, xmax) || !cut(ay, ax, by, bx, ymin, ymax)) return;
    const double dx = bx - ax;
    const double dy = by - ay;
    if (dx == 0 && dy == 0) return;
    const bool steep = std::fabs(dx) < std::fabs(dy);
    // Work in (major, minor) coordinates; the view's rows are y.
    const double a0 = steep ? ay : ax, b0 = steep ? by : bx;
    const double a1 = steep ? ax : ay;
    const double slope = steep ? dx / dy : dy / dx;
    const double lo = std::min(a0, b0) - 0.5;
    const double hi = std::max(a0, b0) + 0.5;
    const int W = view.width();
    const int rowsEnd = top + view.height();
    int first = ifloor((lo));
    int last = iceil((hi)) - 1;
    const int limit = steep ? rowsEnd - 1 : W - 1;
    first = std::max(first, steep ? top - 1 : -1);
    last = std::min(last, limit + 1);
    // The stroker reads the line's position one whole step apart from the point half a pixel
    // past the lower end's pixel boundary: at c + 1 when that end's fraction is below one
    // half, at c otherwise.
    const double start = std::min(a0, b0);
    const double shift = ifloor(start) - ifloor(start - 0.5);
    uchar* bits = view.bits();
    const qsizetype bpl = view.bytesPerLine();
    auto plot = [&](int major, int minor, uint32_t a) {
        const int x = steep ? minor : major;
        const int y = steep ? major : minor;
        if (a == 0 || x < 0 || x >= W || y < top || y >= rowsEnd) return;
        blendPixel(reinterpret_cast<uint32_t*>(bits + (y - top) * bpl)[x], premul, a);
    };
    // The line's position at step c, its whole-pixel part (floor without a library call: m
    // lies within the widened picture after the cut) and its share of the farther pixel.
    auto position = [&](int c, int& n, uint32_t& far) {
        const double m = a1 + (c + shift - a0) * slope - 0.5;
        n = static_cast<int>(m) - (m < static_cast<int>(m) ? 1 : 0);
        far = static_cast<uint32_t>((m - n) * 255.0 + 0.5);
    };
    auto general = [&](int from, int to) {
        for (int c = from; c <= to; ++c) {
            const double cover = std::min(c + 1.0, hi) - std::max(static_cast<double>(c), lo);
            if (cover <= 0) continue;
            int n;
            uint32_t far;
            position(c, n, far);
            const uint32_t near = 255 - far;
            if (cover >= 1.0) {
                plot(c, n, near);
                plot(c, n + 1, far);
            } else {
                plot(c, n, static_cast<uint32_t>(near * cover));
                plot(c, n + 1, static_cast<uint32_t>(far * cover));
            }
        }
    };
    // The steps wholly within the line (cover 1) whose two pixels are certainly in the band
    // go without the checks: the position is monotonic in the step, so its whole-pixel parts
    // at the two ends of the run bound all of them. A pixel given nothing is left as it is
    // either way.
    int fa = std::max({first, iceil(lo), steep ? top : 0});
    int fb = std::min({last, ifloor(hi) - 1, steep ? rowsEnd - 1 : W - 1});
    if (fa <= fb) {
        int n1, n2;
        uint32_t f1, f2;
        position(fa, n1, f1);
        position(fb, n2, f2);
        const int lowest = std::min(n1, n2), highest = std::max(n1, n2) + 1;
        if (lowest < (steep ? 0 : top) || highest > (steep ? W - 1 : rowsEnd - 1)) fb = fa - 1;
    }
    if (fa > fb) {
        general(first, last);
        return;
    }
    general(first, fa - 1);
    for (int c = fa; c <= fb; ++c) {
        int n;
        uint32_t far;
        position(c, n, far);
        uint32_t* p0;
        uint32_t* p1;
        if (steep) {
            p0 = reinterpret_cast<uint32_t*>(bits + (c - top) * bpl) + n;
            p1 = p0 + 1;
        } else {
            p0 = reinterpret_cast<uint32_t*>(bits + (n - top) * bpl) + c;
            p1 = reinterpret_cast<uint32_t*>(bits + (n + 1 - top) * bpl) + c;
        }
        blendPixel(*p0, premul, 255 - far);
        blendPixel(*p1, premul, far);
    }
    general(fb + 1, last);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The drawing of one band, the picture rows top .. bottom - 1, batch after batch in order.
// QPainter is begun only for the first item that needs it: making one costs more than many
// strokes.
class Band {
  public:
    Band(uchar* base, qsizetype bpl, const QSize& pic, int top, int bottom)
        : pic_(pic), top_(top), bottom_(bottom) {
        if (bottom > top) {
            view_ = QImage(base + bpl * top, pic.width(), bottom - top, bpl,
                           QImage::Format_ARGB32_Premultiplied);
            // QPainter works in picture coordinates on the picture's rows down to this band's
            // last, clipped to the band: a translated band view would shift its curve
            // flattening and coverage, and a row would then depend on where the bands meet.
            upTo_ = QImage(base, pic.width(), bottom, bpl, QImage::Format_ARGB32_Premultiplied);
        }
    }
    ~Band() {
        if (painter_.isActive()) painter_.end();
    }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    void draw(const Batch& batch, const std::vector<QPen>& pens) {
        if (view_.isNull()) return;
        for (const Item& it : batch.items) {
            if (it.yb < top_ || it.ya >= bottom_) continue;
            switch (it.type) {
                case Item::Line: {
                    const Item::Segment& s = it.seg;
                    const int pen = static_cast<int>(s.premul);
                    if (pen != pen_) {
                        paint().setPen(pens[pen]);
                        pen_ = pen;
                    }
                    paint().drawLine(QLineF(s.x1, s.y1, s.x2, s.y2));
                    break;
                }
                case Item::Capsule: {
                    const Item::Segment& s = it.seg;
                    if (s.r <= 0.5f) {
                        thinLine(view_, top_, pic_, s.x1, s.y1, s.x2, s.y2, s.premul);
                    } else {
                        capsule(view_, top_, s.x1, s.y1, s.x2, s.y2, s.r, s.premul);
                    }
                    break;
                }
                case Item::PolyLine:
                    polyCapsule(view_, top_, batch.points.data() + it.poly.first,
                                static_cast<int>(it.poly.count), it.poly.r, it.poly.premul,
                                nearest_);
                    break;
                case Item::Blit:
                    blit(view_, top_, *it.blit.image, it.blit.ix, it.blit.iy);
                    break;
                case Item::Plain: {
                    const DrawOp& op = batch.ops[it.plain.index];
                    const PenState st{it.plain.stroke, it.plain.width, it.plain.fill};
                    QPainter& painter = paint();
                    Ellipse e;
                    if (op.kind == DrawOp::Kind::Line) {
                        plainLine(painter, op, st, pic_);
                    } else if (op.kind == DrawOp::Kind::Cubic) {
                        plainCubic(painter, op, st, pic_);
                    } else if (op.kind == DrawOp::Kind::FillEllipse && ellipseOf(op.rect, e)) {
                        plainFillEllipse(painter, e, st.fill, pic_);
                    } else if (op.kind == DrawOp::Kind::DrawEllipse && ellipseOf(op.rect, e)) {
                        plainDrawEllipse(painter, e, st, pic_);
                    }
                    painter.setBrush(Qt::NoBrush);
                    pen_ = -1;
                    break;
                }
            }
        }
    }

  private:
    QPainter& paint() {
        if (!painter_.isActive()) {
            painter_.begin(&upTo_);
            painter_.setRenderHint(QPainter::Antialiasing, true);
            painter_.setClipRect(QRect(0, top_, pic_.width(), bottom_ - top_));
            painter_.setBrush(Qt::NoBrush);
        }
        return painter_;
    }

    QImage view_;
    QImage upTo_;  // rows 0 .. bottom - 1, for QPainter
    QSize pic_;
    int top_, bottom_;
    QPainter painter_;
    int pen_ = -1;
    std::vector<float> nearest_;  // scratch of the curve strokes
};

// Items handed to the band threads at a time.
constexpr size_t kBatchItems = 384;

}  // namespace

// Sets `rows` rows of `width` pixels (bytesPerLine apart) to one colour; a colour whose four
// bytes are alike (white, transparent) goes through memset over the whole block.
void fillRows(uchar* first, qsizetype bytesPerLine, int width, int rows, uint32_t colour) {
    if (rows <= 0 || width <= 0) return;
    const uint32_t b = colour & 0xFFu;
    if (colour == b * 0x01010101u) {
        std::memset(first, static_cast<int>(b),
                    static_cast<size_t>(bytesPerLine) * (rows - 1) + 4u * width);
        return;
    }
    for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(first + bytesPerLine * y);
        std::fill(row, row + width, colour);
    }
}

struct Rasterizer::Impl {
    Options options;
    std::unordered_map<SpriteKey, Stamp, SpriteKeyHash> sprites;  // nodes stay put
    // The last shape looked up (its key with no offset) and the images of its latest
    // sub-pixel offsets: leaves of one colour and size are mostly at a few offsets.
    SpriteKey lastShape{};
    struct Recent {
        double fx, fy;
        const Stamp* image;
    };
    std::array<Recent, 8> recent{};
    size_t recentCount = 0, recentNext = 0;
    std::vector<QPen> pens;

    // The batches of the pass, in order; the last one is being filled.
    std::vector<std::unique_ptr<Batch>> batches;
    size_t used = 0;
    Batch* out = nullptr;
    QSize pic;
    // A fill waiting for the operation after it: an outline about the same centre makes one
    // image of the two (a leaf).
    bool held = false;
    DrawOp heldOp;
    // The work of the pass by picture row (each item's estimated cost spread over its rows),
    // as differences from row to row.
    std::vector<double> rowCost;

    ~Impl() {
        if (streaming) {
            try {
                PenState scratch;
                endStream(scratch);
            } catch (...) {
            }
        }
        if (worker.joinable()) {
            {
                std::lock_guard lk(m);
                quit = true;
            }
            wake.notify_all();
            worker.join();
        }
    }

    // ---- turning operations into items ----------------------------------------------------

    void startPass(const QSize& size) {
        pic = size;
        used = 0;
        held = false;
        pens.clear();
        // Images handed out stay valid until the pass ends, so the cache is only emptied here.
        if (sprites.size() >= kSpriteCacheMax) {
            sprites.clear();
            recentCount = 0;
        }
        rowCost.assign(static_cast<size_t>(std::max(pic.height(), 0)) + 1, 0.0);
        newBatch();
    }

    Batch& newBatch() {
        if (used == batches.size()) batches.push_back(std::make_unique<Batch>());
        out = batches[used++].get();
        out->clear();
        return *out;
    }

    // Adds one operation; settings go into `st`.
    void add(const DrawOp& op, PenState& st) {
        if (held) {
            held = false;
            if (op.kind == DrawOp::Kind::DrawEllipse && addLeaf(heldOp, op, st)) return;
            addEllipse(heldOp, st);
        }
        if (takeSetting(op, st)) return;
        switch (op.kind) {
            case DrawOp::Kind::Line:
                addLine(op, st);
                break;
            case DrawOp::Kind::Cubic:
                addCubic(op, st);
                break;
            case DrawOp::Kind::FillEllipse:
                if (options.sprites) {
                    held = true;
                    heldOp = op;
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

    void flushHeld(const PenState& st) {
        if (!held) return;
        held = false;
        addEllipse(heldOp, st);
    }

    // The item just added: its rows and its share of the work.
    void added(double ymin, double ymax, double pad, double cost) {
        Item& it = out->items.back();
        const int height = pic.height();
        it.ya = rowAt(ymin - pad, height, false);
        it.yb = rowAt(ymax + pad, height, true);
        const int a = std::clamp(it.ya, 0, height - 1);
        const int b = std::clamp(it.yb, 0, height - 1);
        if (height <= 0 || b < a) return;
        const double share = cost / (b - a + 1);
        rowCost[a] += share;
        rowCost[b + 1] -= share;
    }

    void plainItem(const DrawOp& op, const PenState& st) {
        Item& it = out->items.emplace_back();
        it.type = Item::Plain;
        it.plain = Item::Op{static_cast<uint32_t>(out->ops.size()), st.stroke, st.fill, st.width};
        out->ops.push_back(op);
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
            ymax = pic.height() - 1;
            pad = 0;
            xspan = pic.width();
        }
        const double rows = std::min(ymax - ymin + 2 * pad, double(pic.height()));
        const double cols = std::min(xspan + 2 * pad, double(pic.width()));
        added(ymin, ymax, pad, 3000 + rows * cols * 0.5);
    }

    int pen(uint32_t argb, float width, Qt::PenCapStyle cap) {
        if (!pens.empty()) {
            const QPen& last = pens.back();
            if (last.color().rgba() == argb && last.widthF() == width && last.capStyle() == cap)
                return static_cast<int>(pens.size()) - 1;
        }
        pens.emplace_back(colour(argb), width, Qt::SolidLine, cap, Qt::RoundJoin);
        return static_cast<int>(pens.size()) - 1;
    }

    void addLine(const DrawOp& op, const PenState& st) {
        if (!strokable(st) || !finite(op.p[0]) || !finite(op.p[1])) return;
        const double w = st.width;
        const double ax = op.p[0].x, ay = op.p[0].y, bx = op.p[1].x, by = op.p[1].y;
        if (w > kHugeExtent || !safe(ax) || !safe(ay) || !safe(bx) || !safe(by) ||
            (options.lines && w > kOwnLineMax)) {
            plainItem(op, st);
            return;
        }
        const double pad = w / 2 + 2;
        if (std::max(ax, bx) + pad < 0 || std::min(ax, bx) - pad > pic.width() ||
            std::max(ay, by) + pad < 0 || std::min(ay, by) - pad > pic.height())
            return;
        Item& it = out->items.emplace_back();
        it.type = options.lines ? Item::Capsule : Item::Line;
        // A QPainter line keeps its pen's index where the colour would be.
        const uint32_t colour = options.lines
                                    ? qPremultiply(st.stroke)
                                    : static_cast<uint32_t>(pen(st.stroke, st.width, Qt::RoundCap));
        it.seg = Item::Segment{op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, st.width / 2, colour};
        const double length = std::fabs(bx - ax) + std::fabs(by - ay);
        added(std::min(ay, by), std::max(ay, by), pad, 60 + (length + w) * (w + 2) * 1.5);
    }

    // Whether an ellipse goes to a pre-rendered image.
    bool spriteable(const Ellipse& e, double half) const {
        return options.sprites && ordinary(e, half) && std::max(e.rx, e.ry) + half <= kSpriteMax;
    }

    // A winding stroke wider than one pixel, flattened to kCurveFlatness, goes to the own
    // rasteriser; thin ones stay with QPainter's thin-line stroker.
    void addCubic(const DrawOp& op, const PenState& st) {
        if (!strokable(st)) return;
        bool near = true;
        for (const PointF& q : op.p) {
            if (!finite(q)) return;
            near = near && safe(q.x) && safe(q.y);
        }
        const double w = st.width;
        if (!options.lines || !options.ownCurves || w <= 1.0 || w > kOwnLineMax || !near) {
            plainItem(op, st);
            return;
        }
        double xmin = op.p[0].x, xmax = xmin, ymin = op.p[0].y, ymax = ymin;
        for (const PointF& q : op.p) {
            xmin = std::min(xmin, double(q.x));
            xmax = std::max(xmax, double(q.x));
            ymin = std::min(ymin, double(q.y));
            ymax = std::max(ymax, double(q.y));
        }
        const double pad = w / 2 + 2;
        if (xmax + pad < 0 || xmin - pad > pic.width() || ymax + pad < 0 ||
            ymin - pad > pic.height())
            return;
        Item& it = out->items.emplace_back();
        it.type = Item::PolyLine;
        std::vector<QPointF>& points = out->points;
        const auto first = static_cast<uint32_t>(points.size());
        points.emplace_back(op.p[0].x, op.p[0].y);
        flattenAdaptive(points.back(), QPointF(op.p[1].x, op.p[1].y), QPointF(op.p[2].x, op.p[2].y),
                        QPointF(op.p[3].x, op.p[3].y), kCurveFlatness, points);
        const auto count = static_cast<uint32_t>(points.size() - first);
        it.poly = Item::Points{first, count, st.width / 2, qPremultiply(st.stroke)};
        added(ymin, ymax, pad, 200.0 * count + (xmax - xmin + w) * (ymax - ymin + w) * 3);
    }

    void addEllipse(const DrawOp& op, const PenState& st) {
        Ellipse e;
        if (!ellipseOf(op.rect, e)) return;
        const bool outline = op.kind == DrawOp::Kind::DrawEllipse;
        if (outline && !strokable(st)) return;
        const double half = outline ? st.width / 2 : 0.0;
        if (outside(e, half, pic)) return;
        if (!spriteable(e, half)) {
            plainItem(op, st);
            return;
        }
        SpriteKey key{};
        key.kind = outline ? 1 : 0;
        key.argb = outline ? st.stroke : st.fill;
        if (outline) {
            key.rx2 = e.rx;
            key.ry2 = e.ry;
            key.width = st.width;
        } else {
            key.rx = e.rx;
            key.ry = e.ry;
        }
        if (!addBlit(key, e.cx, e.cy)) plainItem(op, st);
    }

    // A fill followed by an outline about the same centre (a leaf) as one image; false when
    // the pair does not qualify and the two go one by one.
    bool addLeaf(const DrawOp& fill, const DrawOp& line, const PenState& st) {
        Ellipse f, o;
        if (!ellipseOf(fill.rect, f) || !ellipseOf(line.rect, o) || !strokable(st)) return false;
        if (f.cx != o.cx || f.cy != o.cy) return false;
        const double half = st.width / 2;
        if (!spriteable(f, 0.0) || !spriteable(o, half)) return false;
        if (outside(f, 0.0, pic) && outside(o, half, pic)) return true;  // nothing to draw
        SpriteKey key{};
        key.kind = 2;
        key.argb = st.fill;
        key.argb2 = st.stroke;
        key.rx = f.rx;
        key.ry = f.ry;
        key.rx2 = o.rx;
        key.ry2 = o.ry;
        key.width = st.width;
        return addBlit(key, f.cx, f.cy);
    }

    // False when the image cache is full for this pass (the shape is then drawn directly).
    bool addBlit(const SpriteKey& key, double cx, double cy) {
        int ix = 0, iy = 0;
        const Stamp* image = sprite(key, cx, cy, ix, iy);
        if (!image) return false;
        Item& it = out->items.emplace_back();
        it.type = Item::Blit;
        it.blit = Item::Sprite{image, ix, iy};
        added(iy, iy + image->image.height() - 1, 0,
              40 + image->image.width() * image->image.height() * 0.4);
        return true;
    }

    // The pre-rendered shape centred at (cx, cy) and where its image goes: a filled ellipse
    // (kind 0), an outlined one (kind 1) or a leaf (kind 2: filled with argb at rx, ry, then
    // outlined with argb2 at rx2, ry2). Null when a new image would overfill the cache.
    const Stamp* sprite(SpriteKey key, double cx, double cy, int& ix, int& iy) {
        double extent = key.kind == 1 ? 0.0 : std::max(key.rx, key.ry);
        if (key.kind != 0) extent = std::max(extent, std::max(key.rx2, key.ry2) + key.width / 2);
        extent += 1.0;
        ix = ifloor((cx - extent));
        iy = ifloor((cy - extent));
        key.fx = cx - ix;
        key.fy = cy - iy;
        SpriteKey shape = key;
        shape.fx = shape.fy = 0;
        if (!(shape == lastShape)) {
            lastShape = shape;
            recentCount = recentNext = 0;
        }
        for (size_t i = 0; i < recentCount; ++i)
            if (recent[i].fx == key.fx && recent[i].fy == key.fy) return recent[i].image;
        auto remember = [&](const Stamp* image) {
            recent[recentNext] = Recent{key.fx, key.fy, image};
            recentNext = (recentNext + 1) % recent.size();
            recentCount = std::max(recentCount, recentNext == 0 ? recent.size() : recentNext);
            return image;
        };
        auto it = sprites.find(key);
        if (it != sprites.end()) return remember(&it->second);
        if (sprites.size() >= kSpriteCacheMax) return nullptr;
        // Widened to whole groups of four pixels (transparent, so they leave the picture as it
        // is): the blit then has no pixel-by-pixel tail.
        const int w = (static_cast<int>(std::ceil(key.fx + extent)) + 1 + 3) & ~3;
        const int h = static_cast<int>(std::ceil(key.fy + extent)) + 1;
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        img.fill(0u);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (key.kind != 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour(key.argb));
            painter.drawEllipse(QPointF(key.fx, key.fy), key.rx, key.ry);
        }
        if (key.kind != 0) {
            painter.setPen(roundPen(key.kind == 1 ? key.argb : key.argb2, key.width));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(key.fx, key.fy), key.rx2, key.ry2);
        }
        painter.end();
        return remember(&sprites.emplace(key, Stamp(std::move(img))).first->second);
    }

    // ---- one batch drawn at once (in one or two bands) -------------------------------------

    // The row that splits the work of the pass into two halves.
    int middleRow() const {
        const int height = pic.height();
        double total = 0;
        std::vector<double> row(static_cast<size_t>(height));
        double running = 0;
        for (int y = 0; y < height; ++y) {
            running += rowCost[y];
            row[y] = running;
            total += running;
        }
        double above = 0;
        for (int y = 0; y < height; ++y) {
            above += row[y];
            if (above >= total / 2) return std::clamp(y + 1, 1, height - 1);
        }
        return height / 2;
    }

    void renderBatch(QImage& image, const DrawOp* ops, size_t count, PenState& st,
                     const uint32_t* clear, bool threadsNow) {
        startPass(image.size());
        for (size_t i = 0; i < count; ++i) add(ops[i], st);
        flushHeld(st);
        uchar* base = image.bits();
        const qsizetype bpl = image.bytesPerLine();
        auto band = [&](int top, int bottom) {
            if (clear) fillRows(base + bpl * top, bpl, pic.width(), bottom - top, *clear);
            Band b(base, bpl, pic, top, bottom);
            for (size_t i = 0; i < used; ++i) b.draw(*batches[i], pens);
        };
        const bool two =
            options.bands && threadsNow && pic.height() >= 64 &&
            (out->items.size() >= 256 || (clear && pic.width() * pic.height() >= (1 << 20)));
        if (!two) {
            band(0, pic.height());
            return;
        }
        split = middleRow();
        std::thread lower([&] { band(split, pic.height()); });
        band(0, split);
        lower.join();
    }

    // ---- a pass streamed to a second thread ------------------------------------------------
    // The thread clears and draws the lower band while the pass is still working out its tree;
    // the caller's thread draws the upper band when the pass ends. Where the bands meet is
    // planned from the last streamed pass, so that both threads end at about the same time.

    std::thread worker;
    std::mutex m;
    std::condition_variable wake;  // the thread waits here for a pass and for batches
    std::condition_variable done;  // the caller waits here for the thread to finish the pass
    // Guarded by m:
    bool quit = false;
    bool job = false;      // a pass has been handed over
    bool closed = false;   // every batch of the pass has been handed over
    bool finished = true;  // the thread is done with the pass
    bool waiting = false;  // the thread sleeps on `wake`
    std::vector<const Batch*> handed;
    std::exception_ptr failure;
    double workerClear = 0, workerDraw = 0;
    // The pass (set before `job`, read by the thread after it).
    uchar* base = nullptr;
    qsizetype bpl = 0;
    int split = 0;
    bool clearing = false;
    uint32_t clearColour = 0;
    Clock::time_point passStart;
    bool streaming = false;
    // The split of the last streamed pass as a share of the picture's height.
    double splitShare = 0.4;

    void workerLoop() {
        std::unique_lock lk(m);
        for (;;) {
            wake.wait(lk, [&] { return quit || job; });
            if (quit) return;
            job = false;
            const int top = split;
            lk.unlock();
            double clearSecs = 0, drawSecs = 0;
            std::exception_ptr error;
            try {
                const auto t0 = Clock::now();
                if (clearing)
                    fillRows(base + bpl * top, bpl, pic.width(), pic.height() - top, clearColour);
                clearSecs = secondsSince(t0);
                Band band(base, bpl, pic, top, pic.height());
                std::vector<const Batch*> next;
                size_t taken = 0;
                bool last = false;
                while (!last) {
                    lk.lock();
                    while (taken == handed.size() && !closed) {
                        waiting = true;
                        wake.wait(lk);
                        waiting = false;
                    }
                    next.assign(handed.begin() + static_cast<std::ptrdiff_t>(taken), handed.end());
                    taken = handed.size();
                    last = closed;
                    lk.unlock();
                    const auto d0 = Clock::now();
                    for (const Batch* b : next) band.draw(*b, pens);
                    drawSecs += secondsSince(d0);
                }
            } catch (...) {
                error = std::current_exception();
            }
            if (!lk.owns_lock()) lk.lock();
            workerClear = clearSecs;
            workerDraw = drawSecs;
            failure = error;
            finished = true;
            done.notify_all();
        }
    }

    void beginStream(QImage& image, const uint32_t* clear) {
        if (!worker.joinable()) worker = std::thread([this] { workerLoop(); });
        passStart = Clock::now();
        startPass(image.size());
        base = image.bits();
        bpl = image.bytesPerLine();
        split =
            std::clamp(static_cast<int>(std::lround(splitShare * pic.height())), 0, pic.height());
        clearing = clear != nullptr;
        clearColour = clear ? *clear : 0;
        {
            std::lock_guard lk(m);
            handed.clear();
            closed = false;
            finished = false;
            failure = nullptr;
            job = true;
        }
        wake.notify_one();
        streaming = true;
    }

    // Hands the batch being filled to the thread and starts the next one.
    void hand() {
        if (out->items.empty()) return;
        {
            std::lock_guard lk(m);
            handed.push_back(out);
            if (waiting) wake.notify_one();
        }
        newBatch();
    }

    // Operations come in runs: turning them one by one between the steps of the recursion
    // takes about twice as long.
    void addStreamed(const DrawOp* ops, size_t count, PenState& st) {
        for (size_t i = 0; i < count; ++i) add(ops[i], st);
        if (out->items.size() >= kBatchItems) hand();
    }

    void endStream(PenState& st) {
        streaming = false;
        std::exception_ptr mine;
        try {
            flushHeld(st);
            hand();
        } catch (...) {
            mine = std::current_exception();
        }
        {
            std::lock_guard lk(m);
            closed = true;
            wake.notify_one();
        }
        const double ready = secondsSince(passStart);
        double clearSecs = 0, drawSecs = 0;
        if (!mine) {
            try {
                const auto t0 = Clock::now();
                if (clearing) fillRows(base, bpl, pic.width(), split, clearColour);
                clearSecs = secondsSince(t0);
                const auto d0 = Clock::now();
                Band band(base, bpl, pic, 0, split);
                for (size_t i = 0; i < used; ++i) band.draw(*batches[i], pens);
                drawSecs = secondsSince(d0);
            } catch (...) {
                mine = std::current_exception();
            }
        }
        std::unique_lock lk(m);
        done.wait(lk, [&] { return finished; });
        const std::exception_ptr theirs = failure;
        failure = nullptr;
        handed.clear();
        const double otherClear = workerClear, otherDraw = workerDraw;
        lk.unlock();
        if (mine) std::rethrow_exception(mine);
        if (theirs) std::rethrow_exception(theirs);
        plan(ready, clearSecs + otherClear, drawSecs + otherDraw);
    }

    // Where the next pass's bands meet: the row at which the caller's thread, which first
    // works out the tree (`ready` seconds) and then clears and draws the upper band, and the
    // second thread, which clears and draws the lower band as the batches come, are expected to
    // end together, given how long this pass took to clear the picture and to draw its items.
    void plan(double ready, double clearSecs, double drawSecs) {
        const int height = pic.height();
        if (height <= 0) return;
        std::vector<double> above(static_cast<size_t>(height) + 1, 0.0);
        double running = 0;
        for (int y = 0; y < height; ++y) {
            running += rowCost[y];
            above[y + 1] = above[y] + running;
        }
        const double total = above[height];
        const double perRow = clearing ? clearSecs / height : 0.0;
        const double perCost = total > 0 ? drawSecs / total : 0.0;
        int best = split;
        double bestEnd = std::numeric_limits<double>::infinity();
        for (int s = 0; s <= height; ++s) {
            const double upper = ready + perRow * s + perCost * above[s];
            const double lower =
                std::max(perRow * (height - s) + perCost * (total - above[s]), ready);
            const double end = std::max(upper, lower);
            if (end < bestEnd) {
                bestEnd = end;
                best = s;
            }
        }
        // Halfway from the last plan: one pass's times are noisy.
        splitShare = (splitShare + static_cast<double>(best) / height) / 2;
    }
};

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;

void Rasterizer::setOptions(const Options& options) {
    impl_->options = options;
}

const Rasterizer::Options& Rasterizer::options() const {
    return impl_->options;
}

namespace {

// The number of threads of other work that were runnable, on average, over the last few
// looks. Each look reads the count of threads running or ready to run right now
// (/proc/loadavg) less the one that reads it: unlike the load average, this counts neither the
// program's own earlier passes (which, while a slider is dragged, would make a quiet machine
// look busy within seconds and switch the second thread off) nor work that ended a minute ago.
// Where that count is not readable, the 1-minute load average stands in for it.
double otherRunnable() {
    static std::atomic<double> average{0.0};
    double now = -1.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double l1, l5, l15;
        int running = 0, total = 0;
        if (std::fscanf(f, "%lf %lf %lf %d/%d", &l1, &l5, &l15, &running, &total) == 5)
            now = std::max(0, running - 1);
        std::fclose(f);
    }
    if (now < 0) {
        double load[1] = {0.0};
        if (getloadavg(load, 1) != 1) return 0.0;
        return load[0];
    }
    // A short running average: one look catches a passing compiler as easily as it misses one.
    const double next = average.load(std::memory_order_relaxed) * 0.75 + now * 0.25;
    average.store(next, std::memory_order_relaxed);
    return next;
}

// True while the machine has a core to spare for the second band; looked up at most ten times
// a second.
bool coreToSpare() {
    using Clock = std::chrono::steady_clock;
    static std::atomic<int64_t> checkedAt{INT64_MIN / 2};
    static std::atomic<bool> spare{true};
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count();
    if (now - checkedAt.load(std::memory_order_relaxed) >= 100) {
        checkedAt.store(now, std::memory_order_relaxed);
        const unsigned cores = std::thread::hardware_concurrency();
        spare.store(cores >= 2 && otherRunnable() + 1.0 <= cores, std::memory_order_relaxed);
    }
    return spare.load(std::memory_order_relaxed);
}

}  // namespace

bool Rasterizer::secondThread() const {
    return !impl_->options.adaptive || coreToSpare();
}

void Rasterizer::render(QImage& image, const DrawOp* ops, size_t count, PenState& state,
                        Method method, const uint32_t* clear) {
    if (impl_->streaming) impl_->endStream(state);
    if (method == Method::Plain || image.isNull()) {
        if (clear && !image.isNull()) image.fill(*clear);
        renderPlain(image, ops, count, state);
    } else {
        impl_->renderBatch(image, ops, count, state, clear, secondThread());
    }
}

bool Rasterizer::streamable(const QImage& image) const {
    const Options& o = impl_->options;
    return o.bands && o.stream && o.lines && !image.isNull() && image.height() >= 64 &&
           secondThread();
}

void Rasterizer::beginStream(QImage& image, PenState& state, const uint32_t* clear) {
    if (impl_->streaming) impl_->endStream(state);
    impl_->beginStream(image, clear);
}

void Rasterizer::add(const DrawOp* ops, size_t count, PenState& state) {
    impl_->addStreamed(ops, count, state);
}

void Rasterizer::endStream(PenState& state) {
    if (impl_->streaming) impl_->endStream(state);
}

int Rasterizer::lastSplit() const {
    return impl_->split;
}

void render(QImage& image, const DrawOp* ops, size_t count, PenState& state, Method method,
            const uint32_t* clear) {
    Rasterizer r;
    r.render(image, ops, count, state, method, clear);
}

}  // namespace ramelo::raster
