#pragma once
// Reading an SVG written by saveSvg back into drawing operations, to hold it against the
// operations it was written from.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "tree/DisplayList.h"

namespace ramelo::test {

// One painted element with the colour and width it is painted in.
struct Painted {
    DrawOp::Kind kind = DrawOp::Kind::Reset;  // Reset stands for the background rectangle
    PointF p[4] = {};                         // Line, Cubic
    RectF rect = {};                          // ellipses (normalised), Reset (0, 0, w, h)
    uint32_t argb = 0;                        // stroke colour, or fill colour of FillEllipse
    float width = 0;                          // stroke width (0 for fills)
    bool operator==(const Painted&) const = default;
};

// What a canvas paints for `ops` from the last Reset on, elements of non-finite geometry left
// out; the canvas settings start as given.
std::vector<Painted> expectedPaint(const std::vector<DrawOp>& ops, uint32_t background,
                                   uint32_t stroke = 0xFF000000u, float width = 1.0f,
                                   uint32_t fill = 0xFFFFFFFFu);

struct ParsedSvg {
    bool ok = false;
    QString error;
    double width = 0, height = 0;  // the document's width and height attributes
    QString viewBox;
    std::vector<Painted> elements;
};

// Parses the document with QXmlStreamReader; every coordinate is read back exactly.
ParsedSvg parseSvg(const QByteArray& document);

// The document rasterised by Qt's SVG renderer at its own size, over transparent pixels.
QImage rasterise(const QByteArray& document);

// How far two pictures of the same size lie apart, channel by channel (premultiplied ARGB).
struct PictureDifference {
    double meanAbs = 0;   // mean absolute difference over all channels of all pixels
    double farShare = 0;  // share of pixels with some channel more than 64 apart
    int maxAbs = 0;
};
PictureDifference compare(const QImage& a, const QImage& b);

}  // namespace ramelo::test
