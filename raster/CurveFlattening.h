#pragma once
// Curve flattening: a cubic piece as a polyline.

#include <QPointF>
#include <vector>

namespace ramelo::raster {

// The cubic a-b-c-d as the end points of n pieces of equal parameter steps, n the fewest that
// keep every piece within `tolerance` pixels of the curve (a cubic lies within 3/4 M / n^2 of
// such chords, M the larger length of its two second differences), at most `maxPieces`; the
// start point is not included.
void flattenCubic(QPointF a, QPointF b, QPointF c, QPointF d, double tolerance, int maxPieces,
                  std::vector<QPointF>& out);
// That n.
int cubicPieces(QPointF a, QPointF b, QPointF c, QPointF d, double tolerance, int maxPieces);

}  // namespace ramelo::raster
