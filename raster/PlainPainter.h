#pragma once
// The reference painter: every operation through QPainter, one path and one pen at a time,
// with shapes far outside or far larger than the picture cut to it first. The fast method is
// held to its pictures, and draws what it has no own rasteriser for through it.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstddef>

#include "raster/Geometry.h"
#include "raster/PenState.h"
#include "tree/DisplayList.h"

namespace ramelo::raster {

inline QColor colour(uint32_t argb) {
    return QColor::fromRgba(argb);
}

QPen roundPen(uint32_t argb, double width);

// One operation each, drawn with `painter` on a picture of size `image` (the rows a band's
// painter does not reach are left alone).
void plainLine(QPainter& painter, const DrawOp& op, const PenState& st, const QSize& image);
void plainCubic(QPainter& painter, const DrawOp& op, const PenState& st, const QSize& image);
void plainFillEllipse(QPainter& painter, const Ellipse& e, uint32_t argb, const QSize& image);
void plainDrawEllipse(QPainter& painter, const Ellipse& e, const PenState& st, const QSize& image);

// Draws `count` operations onto `image` in order, starting from `st` and leaving it as the
// last operation set it. A null image only updates the state.
void renderPlain(QImage& image, const DrawOp* ops, size_t count, PenState& st);

}  // namespace ramelo::raster
