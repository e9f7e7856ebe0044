#include "raster/PolyCapsuleCoverage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/CapsuleShape.h"

namespace ramelo::raster {

namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();

// Coverage 0..255 of a pixel whose centre lies sqrt(d2) from the middle of a stroke of
// half-width R - 0.5: clamp(R - d).
inline uint8_t coverage(double d2, double R, double inner) {
    if (d2 <= inner) return 255;
    const double c = (R - std::sqrt(d2)) * 255.0 + 0.5;
    return c <= 0 ? 0 : (c >= 255 ? 255 : static_cast<uint8_t>(c));
}

}  // namespace

PolyCapsuleCoverage::PolyCapsuleCoverage(const QPointF* pts, int count, double r, int width,
                                         int top, int bottom, std::vector<float>& nearest)
    : nearest_(nearest) {
    const double R = r + 0.5;
    R_ = R;
    inner_ = R > 1 ? (R - 1) * (R - 1) : -1.0;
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
    const int bw = x1_ - x0_ + 1;
    nearest.assign(static_cast<size_t>(bw) * (y1_ - y0_ + 1), kFar);
    for (int i = 0; i + 1 < count; ++i) {
        capsuleSpans(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), R, y0_, y1_, x1_ + 1,
                     [&](int x, int y, double d2) {
                         if (x < x0_) return;
                         float& n = nearest[static_cast<size_t>(y - y0_) * bw + (x - x0_)];
                         n = std::min(n, static_cast<float>(d2));
                     });
    }
}

void PolyCapsuleCoverage::row(int y, int& xs, int& xe, uint8_t* cov) const {
    xs = x0_;
    xe = x1_;
    const int bw = x1_ - x0_ + 1;
    const float* n = &nearest_[static_cast<size_t>(y - y0_) * bw];
    for (int i = 0; i < bw; ++i) cov[i] = n[i] != kFar ? coverage(n[i], R_, inner_) : 0;
}

}  // namespace ramelo::raster
