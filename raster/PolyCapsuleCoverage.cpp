#include "raster/PolyCapsuleCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/CapsuleShape.h"

namespace ramelo::raster {

namespace {

// A pixel reaches this far from its centre (half its diagonal).
constexpr double kCorner = 0.70710678118654752;

// The share of a unit square on the near side of a line at signed distance s from its centre,
// for a line whose normal has the components p >= q >= 0 (p^2 + q^2 = 1): the square's
// projection onto the normal is spread as a trapezoid, flat over |s| <= (p - q) / 2, falling
// off as a parabola to (p + q) / 2.
struct SquareShare {
    double flat, reach, invP, invTwoPQ;

    explicit SquareShare(double ux, double uy) {
        double p = std::fabs(ux), q = std::fabs(uy);
        if (p < q) std::swap(p, q);
        q = std::max(q, 1e-6);  // an axis-parallel line: the ramp alone
        flat = (p - q) / 2;
        reach = (p + q) / 2;
        invP = 1 / p;
        invTwoPQ = 1 / (2 * p * q);
    }
    double operator()(double s) const {
        if (s >= reach) return 1;
        if (s <= -reach) return 0;
        if (s > flat) return 1 - (reach - s) * (reach - s) * invTwoPQ;
        if (s < -flat) return (reach + s) * (reach + s) * invTwoPQ;
        return 0.5 + s * invP;
    }
};

}  // namespace

PolyCapsuleCoverage::PolyCapsuleCoverage(const QPointF* pts, int count, double r, int width,
                                         int top, int bottom, std::vector<uint8_t>& scratch,
                                         std::vector<int>& spans)
    : cover_(scratch), spans_(spans) {
    const double R = r + kCorner;
    double xmin = pts[0].x(), xmax = xmin, ymin = pts[0].y(), ymax = ymin;
    for (int i = 1; i < count; ++i) {
        xmin = std::min(xmin, pts[i].x());
        xmax = std::max(xmax, pts[i].x());
        ymin = std::min(ymin, pts[i].y());
        ymax = std::max(ymax, pts[i].y());
    }
    x0_ = std::max(0, ifloor(xmin - R));
    x1_ = std::min(width - 1, iceil(xmax + R));
    y0_ = std::max(top, ifloor(ymin - R));
    y1_ = std::min(bottom - 1, iceil(ymax + R));
    if (x0_ > x1_ || y0_ > y1_) {
        y0_ = 0;
        y1_ = -1;
        return;
    }
    stride_ = x1_ - x0_ + 1;
    const size_t rows = static_cast<size_t>(y1_ - y0_ + 1);
    if (cover_.size() < rows * stride_) cover_.resize(rows * stride_);
    // Each row's reached columns [lo, hi], none yet; a row's coverage is cleared as its
    // columns are first reached.
    spans_.assign(2 * rows, 0);
    for (size_t i = 0; i < rows; ++i) spans_[2 * i] = 1;
    if (count == 1) {
        piece(pts[0].x(), pts[0].y(), pts[0].x(), pts[0].y(), r, width);
        return;
    }
    for (int i = 0; i + 1 < count; ++i)
        piece(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), r, width);
}

// One round-capped piece: across its band a pixel is covered by the band's two edges, beyond
// its ends by the edges of a band as wide about the end point, facing the same way (the caps
// of inner pieces lie under their neighbours; the two outer ones are that close to round).
void PolyCapsuleCoverage::piece(double ax, double ay, double bx, double by, double r, int width) {
    const CapsuleShape c(ax, ay, bx, by, r + kCorner);
    const int ya = std::max(y0_, c.firstRow());
    const int yb = std::min(y1_, c.lastRow());
    const bool body = c.len > 0;
    const double ux = body ? c.dx / c.len : 1.0, uy = body ? c.dy / c.len : 0.0;
    const SquareShare share(ux, uy);
    const bool thin = r < share.reach;  // the far edge can cut into a pixel
    for (int y = ya; y <= yb; ++y) {
        int xs, xe;
        if (!c.span(y, width, xs, xe)) continue;
        xs = std::max(xs, x0_);
        xe = std::min(xe, x1_);
        if (xs > xe) continue;
        const size_t k = static_cast<size_t>(y - y0_);
        uint8_t* cov = &cover_[k * stride_] - x0_;
        int& lo = spans_[2 * k];
        int& hi = spans_[2 * k + 1];
        if (lo > hi) {
            std::memset(cov + xs, 0, static_cast<size_t>(xe - xs + 1));
            lo = xs;
            hi = xe;
        } else {
            if (xs < lo) {
                std::memset(cov + xs, 0, static_cast<size_t>(lo - xs));
                lo = xs;
            }
            if (xe > hi) {
                std::memset(cov + hi + 1, 0, static_cast<size_t>(xe - hi));
                hi = xe;
            }
        }
        const double ry = y + 0.5 - ay;
        for (int x = xs; x <= xe; ++x) {
            const double rx = x + 0.5 - ax;
            const double along = ux * rx + uy * ry;
            double d;
            if (along >= 0 && along <= c.len) {
                d = std::fabs(uy * rx - ux * ry);
            } else {
                const double ex = along < 0 ? rx : rx - c.dx;
                const double ey = along < 0 ? ry : ry - c.dy;
                d = std::sqrt(ex * ex + ey * ey);
            }
            double a = share(r - d);
            if (thin) a += share(r + d) - 1;
            const int v = static_cast<int>(a * 255 + 0.5);
            if (v > cov[x]) cov[x] = static_cast<uint8_t>(v);
        }
    }
}

bool PolyCapsuleCoverage::row(int y, int& xs, int& xe, const uint8_t*& cov) const {
    const size_t k = static_cast<size_t>(y - y0_);
    xs = spans_[2 * k];
    xe = spans_[2 * k + 1];
    if (xs > xe) return false;
    cov = &cover_[k * stride_] + (xs - x0_);
    return true;
}

}  // namespace ramelo::raster
