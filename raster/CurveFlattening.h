#pragma once
// Curve flattening: a cubic piece as a polyline.

#include <QPointF>
#include <vector>

namespace ramelo::raster {

// The cubic a-b-c-d as a polyline of n pieces of equal parameter steps whose inner points are
// moved a little off the curve, outside its bends, so that the pieces lie on both sides of it;
// n the fewest that keep every piece within `tolerance` pixels of the curve (a cubic lies
// within 3/4 M / n^2 of the chords between its points, M the larger length of its two second
// differences, and the moved points halve that inside, to 2/3 of it at the ends), at most
// `maxPieces`. The start point is not included; the end point is exact.
void flattenCubic(QPointF a, QPointF b, QPointF c, QPointF d, double tolerance, int maxPieces,
                  std::vector<QPointF>& out);
// That n.
int cubicPieces(QPointF a, QPointF b, QPointF c, QPointF d, double tolerance, int maxPieces);

}  // namespace ramelo::raster
