#pragma once
// Numbers and shapes that every room of the rasteriser shares: the bounds it trusts, the
// picture box, whole-pixel rounding without library calls, ellipses from their rectangles.

#include <QSize>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tree/Canvas.h"

namespace ramelo::raster {

constexpr double kPi = std::numbers::pi;
// Coordinates QPainter gets for shapes that are not clipped first stay within this bound.
constexpr double kSafeCoord = 1.0e6;
// Strokes wider than this (and ellipses with a larger radius) are filled as clipped polygons.
constexpr double kHugeExtent = 1024.0;
// Except curves up to this wide (and up to about twice the picture's diagonal): flattened and
// cut to the picture widened by half the pen, they are stroked with QPainter's pen, whose
// outline then stays within kSafeCoord of the picture.
constexpr double kHugeCurvePen = 262144.0;
// Pens up to this wide are stroked by the own span rasteriser.
constexpr double kOwnLineMax = 256.0;
// Discs and leaves up to this extent are pre-rendered.
constexpr double kSpriteMax = 48.0;
// How near the pieces of a flattened curve stay to the curve, in pixels, and how many pieces a
// curve may have at most (only a curve thousands of pixels long needs them all).
constexpr double kCurveTolerance = 0.1;
constexpr int kCurvePieces = 1024;

struct Box {
    double x0, y0, x1, y1;
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The box of a cubic's four points, which holds the curve.
inline Box cubicBox(const PointF (&p)[4]) {
    Box b{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const PointF& q : p) {
        b.x0 = std::min(b.x0, double(q.x));
        b.x1 = std::max(b.x1, double(q.x));
        b.y0 = std::min(b.y0, double(q.y));
        b.y1 = std::max(b.y1, double(q.y));
    }
    return b;
}

// Whether a box widened by `pad` misses the picture.
inline bool missesPicture(const Box& b, double pad, const QSize& image) {
    return b.x1 + pad < 0 || b.x0 - pad > image.width() || b.y1 + pad < 0 ||
           b.y0 - pad > image.height();
}

// Whether a curve's box reaches far beyond the picture (a few thousand pixels and more than
// twice the picture's size past it): one hundreds of thousands of pixels long, most of it
// outside, took the own rasteriser's pieces and QPainter's pen milliseconds each.
inline bool farBeyond(const Box& b, double pen, const QSize& image) {
    const double far = pen + 2.0 * std::max(image.width(), image.height()) + 4096;
    return b.x0 < -far || b.y0 < -far || b.x1 > image.width() + far || b.y1 > image.height() + far;
}

inline Box pictureBox(const QSize& image, double margin) {
    return Box{-margin, -margin, image.width() + margin, image.height() + margin};
}

inline bool finite(PointF p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
inline bool safe(double v) {
    return std::fabs(v) <= kSafeCoord;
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

struct Ellipse {
    double cx, cy, rx, ry;
};

// The ellipse inscribed in `r`; false when a corner is not finite.
inline bool ellipseOf(const RectF& r, Ellipse& e) {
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
inline bool outside(const Ellipse& e, double pad, const QSize& image) {
    return e.cx + e.rx + pad < -2 || e.cy + e.ry + pad < -2 ||
           e.cx - e.rx - pad > image.width() + 2 || e.cy - e.ry - pad > image.height() + 2;
}

// Near enough and small enough for QPainter to draw as it is.
inline bool ordinary(const Ellipse& e, double pad) {
    return safe(e.cx) && safe(e.cy) && e.rx + pad <= kHugeExtent && e.ry + pad <= kHugeExtent;
}

}  // namespace ramelo::raster
