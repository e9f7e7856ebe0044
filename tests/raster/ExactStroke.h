#pragma once
// The exact stroke, for judging the rasteriser: a stroke's middle (a line, or a cubic cut so
// finely that it lies within 1/500 pixel of the curve) swept by a disc of half the pen's
// width, round caps included, sampled 16 x 16 times a pixel and blended once with the stroke's
// colour, in double precision.

#include <QImage>
#include <QPointF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tree/DisplayList.h"

namespace ramelo::test {

constexpr int kSamples = 16;  // a side, per pixel

// The middle of a stroke as a polyline within 1/500 pixel of it: a cubic cut into n equal
// steps of its parameter lies within 3/4 M / n^2 of its chords, M the larger of its two second
// differences.
inline std::vector<QPointF> exactMiddle(const DrawOp& op) {
    if (op.kind == DrawOp::Kind::Line)
        return {QPointF(op.p[0].x, op.p[0].y), QPointF(op.p[1].x, op.p[1].y)};
    auto p = [&](int i) { return QPointF(op.p[i].x, op.p[i].y); };
    const QPointF d1 = p(0) - 2 * p(1) + p(2), d2 = p(1) - 2 * p(2) + p(3);
    const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    const int n = std::max(1, int(std::ceil(std::sqrt(0.75 * m / 0.002))));
    std::vector<QPointF> out;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        out.push_back(u * u * u * p(0) + 3 * u * u * t * p(1) + 3 * u * t * t * p(2) +
                      t * t * t * p(3));
    }
    return out;
}

inline double distance2(double x, double y, const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double rx = x - a.x(), ry = y - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? (rx * dx + ry * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = rx - t * dx, py = ry - t * dy;
    return px * px + py * py;
}

// Where the line at height y crosses the stroke of half-width r along a-b: [lo, hi]; false
// when it misses. The stroke is convex, so the chords of its two end discs and of the band
// between them make one interval.
inline bool chord(const QPointF& a, const QPointF& b, double r, double y, double& lo, double& hi) {
    lo = 1e300;
    hi = -1e300;
    for (const QPointF& e : {a, b}) {
        const double h = r * r - (y - e.y()) * (y - e.y());
        if (h < 0) continue;
        lo = std::min(lo, e.x() - std::sqrt(h));
        hi = std::max(hi, e.x() + std::sqrt(h));
    }
    const double dx = b.x() - a.x(), dy = b.y() - a.y(), len = std::sqrt(dx * dx + dy * dy);
    if (len > 0) {
        // Along: ((x - ax) dx + (y - ay) dy) / len in [0, len]; across: ((x - ax) dy -
        // (y - ay) dx) / len in [-r, r]; both linear in x.
        double x0 = -1e300, x1 = 1e300;
        auto limit = [&](double slope, double at0, double from, double to) {
            if (slope == 0) {
                if (at0 < from || at0 > to) x1 = -1e300;
                return;
            }
            double u = (from - at0) / slope, v = (to - at0) / slope;
            if (u > v) std::swap(u, v);
            x0 = std::max(x0, u);
            x1 = std::min(x1, v);
        };
        limit(dx / len, (-a.x() * dx + (y - a.y()) * dy) / len, 0, len);
        limit(dy / len, (-a.x() * dy - (y - a.y()) * dx) / len, -r, r);
        if (x0 <= x1) {
            lo = std::min(lo, x0);
            hi = std::max(hi, x1);
        }
    }
    return lo <= hi;
}

// A picture in double precision: premultiplied alpha, red, green, blue from 0 to 1.
struct ExactPicture {
    int width, height;
    std::vector<std::array<double, 4>> px;

    ExactPicture(int w, int h, uint32_t argb) : width(w), height(h) {
        const double a = (argb >> 24) / 255.0;
        px.assign(size_t(w) * h, {a, a * ((argb >> 16) & 0xFF) / 255.0,
                                  a * ((argb >> 8) & 0xFF) / 255.0, a * (argb & 0xFF) / 255.0});
    }

    // The stroke blended once at each pixel's share of the samples within r of the middle.
    void stroke(const DrawOp& op, uint32_t argb, double penWidth) {
        stroke(exactMiddle(op), argb, penWidth);
    }
    void stroke(const std::vector<QPointF>& mid, uint32_t argb, double penWidth) {
        const double r = penWidth / 2, reach = r + 0.75;
        double ymin = mid[0].y(), ymax = ymin;
        for (const QPointF& q : mid) {
            ymin = std::min(ymin, q.y());
            ymax = std::max(ymax, q.y());
        }
        const double a = (argb >> 24) / 255.0;
        const std::array<double, 4> src{a, a * ((argb >> 16) & 0xFF) / 255.0,
                                        a * ((argb >> 8) & 0xFF) / 255.0,
                                        a * (argb & 0xFF) / 255.0};
        std::vector<size_t> rowPieces, near;
        std::vector<double> nearest;
        for (int y = std::max(0, int(std::floor(ymin - reach)));
             y <= std::min(height - 1, int(std::ceil(ymax + reach))); ++y) {
            const double cy = y + 0.5;
            rowPieces.clear();
            double xmin = 1e300, xmax = -1e300;
            for (size_t i = 0; i + 1 < mid.size(); ++i) {
                const QPointF &s = mid[i], &e = mid[i + 1];
                if (std::min(s.y(), e.y()) - reach > cy || std::max(s.y(), e.y()) + reach < cy)
                    continue;
                rowPieces.push_back(i);
                xmin = std::min({xmin, s.x(), e.x()});
                xmax = std::max({xmax, s.x(), e.x()});
            }
            if (rowPieces.empty()) continue;
            const int x0 = std::max(0, int(std::floor(xmin - reach)));
            const int x1 = std::min(width - 1, int(std::ceil(xmax + reach)));
            if (x0 > x1) continue;
            // The nearest piece's squared distance, piece by piece over the columns it reaches.
            nearest.assign(size_t(x1 - x0 + 1), 1e300);
            for (size_t i : rowPieces) {
                const QPointF &s = mid[i], &e = mid[i + 1];
                const int from = std::max(x0, int(std::floor(std::min(s.x(), e.x()) - reach)));
                const int to = std::min(x1, int(std::ceil(std::max(s.x(), e.x()) + reach)));
                for (int x = from; x <= to; ++x) {
                    double& n = nearest[size_t(x - x0)];
                    n = std::min(n, distance2(x + 0.5, cy, s, e));
                }
            }
            for (int x = x0; x <= x1; ++x) {
                const double cx = x + 0.5;
                const double best = nearest[size_t(x - x0)];
                const double d = std::sqrt(best);
                double cover;
                if (d >= r + 0.7072) {
                    continue;
                } else if (d <= r - 0.7072) {
                    cover = 1;
                } else {
                    near.clear();
                    for (size_t i : rowPieces)
                        if (distance2(cx, cy, mid[i], mid[i + 1]) <= (r + 0.7072) * (r + 0.7072))
                            near.push_back(i);
                    int inside = 0;
                    for (int sy = 0; sy < kSamples; ++sy) {
                        const double qy = y + (sy + 0.5) / kSamples;
                        uint32_t mask = 0;
                        for (size_t i : near) {
                            double lo, hi;
                            if (!chord(mid[i], mid[i + 1], r, qy, lo, hi)) continue;
                            const int first =
                                std::max(0, int(std::ceil((lo - x) * kSamples - 0.5)));
                            const int last =
                                std::min(kSamples - 1, int(std::floor((hi - x) * kSamples - 0.5)));
                            for (int sx = first; sx <= last; ++sx) mask |= 1u << sx;
                        }
                        inside += __builtin_popcount(mask);
                    }
                    cover = double(inside) / (kSamples * kSamples);
                }
                std::array<double, 4>& dst = px[size_t(y) * width + x];
                const double keep = 1 - src[0] * cover;
                for (int c = 0; c < 4; ++c) dst[c] = src[c] * cover + dst[c] * keep;
            }
        }
    }

    QImage image() const {
        QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const std::array<double, 4>& p = px[size_t(y) * width + x];
                uint32_t v = 0;
                for (int c = 0; c < 4; ++c)
                    v = (v << 8) | uint32_t(std::lround(std::clamp(p[c], 0.0, 1.0) * 255));
                row[x] = v;
            }
        }
        return out;
    }
};

}  // namespace ramelo::test
