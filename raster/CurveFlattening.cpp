#include "raster/CurveFlattening.h"

#include <algorithm>
#include <cmath>

namespace ramelo::raster {

int cubicPieces(QPointF a, QPointF b, QPointF c, QPointF d, double tolerance, int maxPieces) {
    const QPointF s1 = a - 2 * b + c, s2 = b - 2 * c + d;
    const double m = std::sqrt(std::max(QPointF::dotProduct(s1, s1), QPointF::dotProduct(s2, s2)));
    // The points are moved off the curve to halve the chords' distance from it (see below),
    // which leaves at most 2/3 of the distance of chords between points on the curve.
    const double want = std::ceil(std::sqrt(0.5 * m / tolerance));
    return want >= maxPieces ? maxPieces : std::max(1, static_cast<int>(want));
}

void flattenCubic(QPointF a, QPointF b, QPointF c, QPointF d, double tolerance, int maxPieces,
                  std::vector<QPointF>& out) {
    const int n = cubicPieces(a, b, c, d, tolerance, maxPieces);
    const QPointF s1 = a - 2 * b + c;
    // Forward differences of the polynomial a + 3 (b - a) t + 3 s1 t^2 + (d - a + 3 (b - c)) t^3,
    // in steps of 1 / n.
    const double h = 1.0 / n;
    const QPointF c1 = 3 * (b - a), c2 = 3 * s1, c3 = d - a + 3 * (b - c);
    QPointF p = a;
    QPointF d1 = c1 * h + c2 * (h * h) + c3 * (h * h * h);
    QPointF d3 = c3 * (6 * h * h * h);
    QPointF d2 = c2 * (2 * h * h) + d3;
    // A chord between two points on the curve lies inside its bend, D / 8 from it at its
    // middle, D the second difference p[i-1] - 2 p[i] + p[i+1] there (d2 when p[i] is reached).
    // Each inner point goes D / 16 the other way, so that the chords lie on both sides of the
    // curve, D / 16 from it; the two next to the ends, whose chords keep the end on the curve,
    // D / 12, so that these lie within D / 12.
    out.reserve(out.size() + n);
    for (int i = 1; i < n; ++i) {
        p += d1;
        out.push_back(p - d2 * (i == 1 || i == n - 1 ? 1.0 / 12 : 1.0 / 16));
        d1 += d2;
        d2 += d3;
    }
    out.push_back(d);  // the end exactly
}

}  // namespace ramelo::raster
