#include "raster/Clip.h"

#include <algorithm>
#include <cmath>

namespace ramelo::raster {

namespace {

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

}  // namespace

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

static double signedArea(const Poly& p) {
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
static double arcStep(double r) {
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

namespace {

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The distance from a point to the box (0 inside it).
double boxDistance(double x, double y, const Box& box) {
    const double dx = std::max({box.x0 - x, 0.0, x - box.x1});
    const double dy = std::max({box.y0 - y, 0.0, y - box.y1});
    return std::hypot(dx, dy);
}

}  // namespace

Reach capsuleReach(double ax, double ay, double bx, double by, double r, const Box& box) {
    // Clear of the box by its own box first: most pieces of a long curve are.
    if (std::max(ax, bx) + r < box.x0 || std::min(ax, bx) - r > box.x1 ||
        std::max(ay, by) + r < box.y0 || std::min(ay, by) - r > box.y1)
        return Reach::Misses;
    bool covers = true;
    for (double x : {box.x0, box.x1})
        for (double y : {box.y0, box.y1})
            covers = covers && segmentDistance(x, y, ax, ay, bx, by) < r;
    if (covers) return Reach::Covers;
    // The nearest points of a segment and a box that it does not cross: an end of the one, or
    // a corner of the other.
    double cx = ax, cy = ay, dx = bx, dy = by;
    if (clipSegment(cx, cy, dx, dy, box)) return Reach::Partly;
    double d = std::min(boxDistance(ax, ay, box), boxDistance(bx, by, box));
    for (double x : {box.x0, box.x1})
        for (double y : {box.y0, box.y1}) d = std::min(d, segmentDistance(x, y, ax, ay, bx, by));
    return d < r ? Reach::Partly : Reach::Misses;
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

}  // namespace ramelo::raster
