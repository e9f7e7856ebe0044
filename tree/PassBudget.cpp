#include "tree/PassBudget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ramelo {

namespace {

bool finitePoint(PointF p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

struct P2 {
    double x, y;
};

P2 mid(P2 a, P2 b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The coordinates are floats: their squares never overflow a double.
double dist(P2 a, P2 b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

}  // namespace

void PassBudget::start(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    limit_ = std::min(kPictures * width_ * height_, kMostArea);
    used_ = 0;
    spent_ = false;
}

double PassBudget::boxArea(double x0, double y0, double x1, double y1) const {
    const double w = std::min(x1, width_) - std::max(x0, 0.0);
    const double h = std::min(y1, height_) - std::max(y0, 0.0);
    return w > 0 && h > 0 ? w * h : 0;
}

double PassBudget::rowArea(double y0, double y1) const {
    const double h = std::min(y1, height_) - std::max(y0, 0.0);
    return h > 0 ? kRowArea * h : 0;
}

double PassBudget::cutLength(double ax, double ay, double bx, double by, double pad) const {
    // Liang-Barsky: the parameter range of a + t (b - a) within the widened picture.
    const double dx = bx - ax, dy = by - ay;
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, ax + pad) || !edge(dx, width_ + pad - ax) || !edge(-dy, ay + pad) ||
        !edge(dy, height_ + pad - ay))
        return 0;
    return t1 > t0 ? (t1 - t0) * std::sqrt(dx * dx + dy * dy) : 0;
}

double PassBudget::lineArea(PointF a, PointF b, float thickness) const {
    if (!finitePoint(a) || !finitePoint(b)) return 0;
    const double t = thickness, r = t / 2;
    const double box = boxArea(std::min<double>(a.x, b.x) - r, std::min<double>(a.y, b.y) - r,
                               std::max<double>(a.x, b.x) + r, std::max<double>(a.y, b.y) + r);
    if (box == 0) return 0;
    // Within the picture the round-capped stroke covers at most its cut length times its
    // width, plus its caps.
    const double area = std::min(box, (cutLength(a.x, a.y, b.x, b.y, r) + t) * t);
    if (t <= kWidePen) return area;
    return area + rowArea(std::min<double>(a.y, b.y) - r, std::max<double>(a.y, b.y) + r);
}

double PassBudget::cubicArea(PointF a, PointF c1, PointF c2, PointF b, float thickness) const {
    if (!finitePoint(a) || !finitePoint(c1) || !finitePoint(c2) || !finitePoint(b)) return 0;
    const double t = thickness, r = t / 2;
    // A cubic lies within the hull of its points, and is no longer than their polygon. The
    // pieces of a few halvings that can reach the widened picture count their polygons.
    const double x0 = -r, y0 = -r, x1 = width_ + r, y1 = height_ + r;
    double length = 0;
    double box = 0;
    double top = height_, bottom = 0;
    auto piece = [&](auto&& self, P2 p0, P2 p1, P2 p2, P2 p3, int depth) -> void {
        const double lx = std::min({p0.x, p1.x, p2.x, p3.x}),
                     hx = std::max({p0.x, p1.x, p2.x, p3.x});
        const double ly = std::min({p0.y, p1.y, p2.y, p3.y}),
                     hy = std::max({p0.y, p1.y, p2.y, p3.y});
        if (hx < x0 || lx > x1 || hy < y0 || ly > y1) return;
        const bool inside = lx >= x0 && hx <= x1 && ly >= y0 && hy <= y1;
        if (inside || depth == 0) {
            box += boxArea(lx - r, ly - r, hx + r, hy + r);
            top = std::min(top, ly - r);
            bottom = std::max(bottom, hy + r);
            length += dist(p0, p1) + dist(p1, p2) + dist(p2, p3);
            return;
        }
        // de Casteljau at the middle.
        const P2 q0 = mid(p0, p1), q1 = mid(p1, p2), q2 = mid(p2, p3);
        const P2 s0 = mid(q0, q1), s1 = mid(q1, q2), m = mid(s0, s1);
        self(self, p0, q0, s0, m, depth - 1);
        self(self, m, s1, q2, p3, depth - 1);
    };
    piece(piece, P2{a.x, a.y}, P2{c1.x, c1.y}, P2{c2.x, c2.y}, P2{b.x, b.y}, 4);
    if (box == 0) return 0;
    // The pieces: the fewest that keep within a tenth of a pixel of the curve (3/4 of its
    // larger second difference over their number squared), at most 1024.
    const P2 s1{a.x - 2.0 * c1.x + c2.x, a.y - 2.0 * c1.y + c2.y};
    const P2 s2{c1.x - 2.0 * c2.x + b.x, c1.y - 2.0 * c2.y + b.y};
    const double m = std::sqrt(std::max(s1.x * s1.x + s1.y * s1.y, s2.x * s2.x + s2.y * s2.y));
    const double pieces = std::min(1024.0, std::ceil(std::sqrt(5 * m)));
    const double area = std::min({box, width_ * height_, (length + t) * t}) + kPieceArea * pieces;
    return t <= kWidePen ? area : area + rowArea(top, bottom);
}

double PassBudget::ringArea(const RectF& rect, float thickness) const {
    const PointF lt{rect.left, rect.top}, rb{rect.right, rect.bottom};
    if (!finitePoint(lt) || !finitePoint(rb)) return 0;
    const double cx = (static_cast<double>(rect.left) + rect.right) / 2;
    const double cy = (static_cast<double>(rect.top) + rect.bottom) / 2;
    const double rx = std::fabs(static_cast<double>(rect.right) - rect.left) / 2;
    const double ry = std::fabs(static_cast<double>(rect.bottom) - rect.top) / 2;
    const double pen = thickness < 0 ? 0 : static_cast<double>(thickness) / 2;
    const double ox = rx + pen, oy = ry + pen;
    const double box = boxArea(cx - ox, cy - oy, cx + ox, cy + oy);
    if (box == 0) return 0;
    double shape = std::numbers::pi * ox * oy;
    if (thickness >= 0)
        shape -= std::numbers::pi * std::max(rx - pen, 0.0) * std::max(ry - pen, 0.0);
    const double area = std::min(box, shape);
    return std::max(ox, oy) <= kWideEllipse ? area : area + rowArea(cy - oy, cy + oy);
}

}  // namespace ramelo
