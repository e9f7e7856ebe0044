#pragma once
// Curve flattening: a cubic piece as a polyline, halved where it bends.

#include <QPointF>
#include <vector>

namespace ramelo::raster {

// The cubic a-b-c-d as the end points of pieces halved until each is flat enough (the control
// points' distances from the chord, summed, below `flatness` times the chord's length; at most
// 2^9 pieces); the start point is not included.
void flattenAdaptive(QPointF a, QPointF b, QPointF c, QPointF d, double flatness,
                     std::vector<QPointF>& out);

}  // namespace ramelo::raster
