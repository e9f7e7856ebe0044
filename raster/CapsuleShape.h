#pragma once
// The reach of a round-capped segment, row by row: which columns of a row have their centres
// within R of the segment a-b. Shared by the capsule and the poly-capsule coverage.

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/Geometry.h"

namespace ramelo::raster {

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
    [[gnu::always_inline]] bool span(int y, int W, int& xs, int& xe) const {
        return columns(y, W, R, false, xs, xe);
    }
    // The columns xs .. xe of row y whose centres lie within r (<= R) of the segment, rather
    // than every one they may reach.
    [[gnu::always_inline]] bool inside(int y, int W, double r, int& xs, int& xe) const {
        return columns(y, W, r, true, xs, xe);
    }
    [[gnu::always_inline]] bool columns(int y, int W, double r, bool within, int& xs,
                                        int& xe) const {
        double lo, hi;
        if (!reach(y, W, r, lo, hi)) return false;
        xs = std::max(0, within ? iceil(lo - 0.5) : ifloor(lo - 0.5));
        xe = std::min(W - 1, within ? ifloor(hi - 0.5) : iceil(hi - 0.5));
        return xs <= xe;
    }
    // Where the row's centre line lies within r of the segment: lo .. hi (held to -1 .. W + 1).
    [[gnu::always_inline]] bool reach(int y, int W, double r, double& lo, double& hi) const {
        const double r2 = r == R ? R2 : r * r;
        const double yc = y + 0.5;
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        for (int end = 0; end < 2; ++end) {
            const double cx = end ? bx : ax;
            const double h = r2 - (yc - (end ? by : ay)) * (yc - (end ? by : ay));
            if (h > 0) {
                const double w = std::sqrt(h);
                lo = std::min(lo, cx - w);
                hi = std::max(hi, cx + w);
            }
        }
        if (len > 0) {
            double x0 = -std::numeric_limits<double>::infinity();
            double x1 = -x0;
            // |perpendicular distance| < r and 0 <= projection <= 1
            if (limit(mPerp, invPerp, -(ax * mPerp) - (yc - ay) * dx / len, -r, r, x0, x1) &&
                limit(mProj, invProj, -(ax * mProj) + (yc - ay) * dy * inv2, 0.0, 1.0, x0, x1)) {
                lo = std::min(lo, x0);
                hi = std::max(hi, x1);
            }
        }
        lo = std::max(lo, -1.0);
        hi = std::min(hi, W + 1.0);
        return lo <= hi;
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

}  // namespace ramelo::raster
