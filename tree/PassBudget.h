#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tree/Canvas.h"

namespace ramelo {

// The work ceiling of a drawing pass. Each operation is weighed by the area (in pixels) it can
// paint within the picture: its box cut to the picture, or less where the shape itself is
// smaller (a thin long stroke covers its cut length times its width, not its whole box), with
// more for the pieces of a winding stroke (kPieceArea) and the rows of very wide shapes
// (kRowArea). The pass paints its operations in order as long as their weights add up to at
// most kMostArea pixels, and at most kPictures times the picture's own area; the operation that
// would pass that, and everything after it, is left out: the pass ends there.
//
// On a picture at least as large as the smallest window's (796 x 402), every tree that the
// panel's ranges and the level ceilings allow stays well below the ceiling, whatever the
// culling margin (the heaviest, 19683 leaves of radius 20 heaped on a trunk of 3 pixels, or
// 32766 long winding strokes, take at most three quarters of it); only hand-edited values (pens and
// leaves thousands of pixels wide, hundreds of full-picture strokes on top of each other) reach it.
class PassBudget {
  public:
    static constexpr double kPictures = 400;
    static constexpr double kMostArea = 0x1p28;  // pixels, whatever the picture's size
    // A winding stroke is drawn in as many straight pieces as its bends need (up to 1024 for
    // one hundreds of thousands of pixels long): each piece counts as this many pixels more.
    static constexpr double kPieceArea = 64;
    // Pens wider than this, and ellipses whose outline reaches further from their centre, are
    // outlined and filled as paths, which costs about a microsecond a row on top of the
    // pixels: each row they span within the picture counts as this many pixels more. No tree
    // within the panel's ranges has either (its widest pen is 69 pixels, its largest leaf 46
    // from its centre).
    static constexpr double kWidePen = 96;
    static constexpr double kWideEllipse = 48;
    static constexpr double kRowArea = 1024;

    // A new pass onto a picture of width x height pixels.
    void start(int width, int height);

    // Each takes the operation's area from the budget and says whether it may be drawn; once
    // one is refused, so is every later one.
    [[gnu::always_inline]] bool line(PointF a, PointF b, float thickness) {
        // A stroke wholly within the picture (as most are) weighs as lineArea() has it, without
        // the cutting.
        const double t = thickness, r = t / 2;
        const double x0 = std::min<double>(a.x, b.x) - r, x1 = std::max<double>(a.x, b.x) + r;
        const double y0 = std::min<double>(a.y, b.y) - r, y1 = std::max<double>(a.y, b.y) + r;
        if (x0 >= 0 && y0 >= 0 && x1 <= width_ && y1 <= height_ && x1 > x0 && y1 > y0) {
            const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
            double area = std::min((x1 - x0) * (y1 - y0), (std::sqrt(dx * dx + dy * dy) + t) * t);
            if (t > kWidePen) area += kRowArea * (y1 - y0);
            return take(area);
        }
        return take(lineArea(a, b, thickness));
    }
    bool cubic(PointF a, PointF c1, PointF c2, PointF b, float thickness) {
        return take(cubicArea(a, c1, c2, b, thickness));
    }
    bool disc(const RectF& r) { return take(ringArea(r, -1)); }
    bool ring(const RectF& r, float thickness) { return take(ringArea(r, thickness)); }

    bool spent() const { return spent_; }
    double used() const { return used_; }
    double limit() const { return limit_; }

    // The areas themselves (0 for an operation that misses the picture or is not finite).
    double lineArea(PointF a, PointF b, float thickness) const;
    double cubicArea(PointF a, PointF c1, PointF c2, PointF b, float thickness) const;
    // A filled ellipse with thickness < 0, its outline in that pen otherwise.
    double ringArea(const RectF& r, float thickness) const;

  private:
    [[gnu::always_inline]] bool take(double area) {
        if (spent_) return false;
        used_ += area;
        if (used_ > limit_) spent_ = true;
        return !spent_;
    }
    // The part of the box x0..x1, y0..y1 within the picture.
    double boxArea(double x0, double y0, double x1, double y1) const;
    // What the rows of that box within the picture add for a shape drawn as a path.
    double rowArea(double y0, double y1) const;
    // The length of the part of a-b within the picture widened by `pad`.
    double cutLength(double ax, double ay, double bx, double by, double pad) const;

    double width_ = 0, height_ = 0;
    double limit_ = __builtin_inf();  // no ceiling until a pass starts
    double used_ = 0;
    bool spent_ = false;
};

}  // namespace ramelo
