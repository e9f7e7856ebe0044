#pragma once
// Cutting shapes to the picture before anything draws them: segments (Liang-Barsky, with far
// ends halved until they are near enough to cut exactly) and convex outlines (Sutherland-
// Hodgman), and the outlines of ellipses and round-capped strokes too large for QPainter.

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "raster/Geometry.h"

namespace ramelo::raster {

using Poly = std::vector<QPointF>;

// The part of the segment a-b inside `box`; false when none is.
bool clipSegment(double& ax, double& ay, double& bx, double& by, const Box& box);

// The part of convex polygon inside `box`.
Poly clipConvex(const Poly& in, const Box& box);

// Adds the part of a convex polygon inside `box` to `path`, turning it the way `positive` asks
// (so that, under the winding rule, pieces of one turn unite and a piece of the other cuts).
void addConvex(QPainterPath& path, const Poly& poly, const Box& box, bool positive);

// The box as a polygon.
Poly boxPolygon(const Box& b);

// The ellipse with radii rx, ry about (cx, cy), as a convex polygon that covers what of it can
// reach `box`. For a circle far from the box only the arc facing the box is traced.
Poly ellipsePolygon(double cx, double cy, double rx, double ry, const Box& box);

// How much of `box` the round-capped stroke of width 2r along a-b covers: none of it, part of
// it, or all of it (every corner within r of the segment, so that the convex stroke holds the
// whole box).
enum class Reach { Misses, Partly, Covers };
Reach capsuleReach(double ax, double ay, double bx, double by, double r, const Box& box);

// The round-capped stroke of width 2r along a-b, as convex pieces added to `path`.
void addCapsule(QPainterPath& path, double ax, double ay, double bx, double by, double r,
                const Box& box);

}  // namespace ramelo::raster
