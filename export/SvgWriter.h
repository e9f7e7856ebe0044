#pragma once
// Writing a drawing pass as an SVG file: the recorded operations, one element each.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "export/ReplacingFile.h"
#include "tree/DisplayList.h"

namespace ramelo {

// How the operations are turned into a document.
struct SvgStyle {
    // What a Reset clears the picture to (ARGB). Alpha 0 leaves the picture transparent:
    // no background element is written.
    uint32_t background = 0xFFFFFFFFu;
    // The document's width and height are the picture's times this factor; the coordinates stay
    // those of the pass (the viewBox is the picture at scale 1).
    int scale = 1;
    // The canvas settings in effect before the first operation (those of a fresh canvas unless
    // the caller's canvas was left otherwise by an earlier pass).
    uint32_t stroke = 0xFF000000u;
    float strokeWidth = 1.0f;
    uint32_t fill = 0xFFFFFFFFu;

    // The default style with the settings that `list` started from.
    static SvgStyle startOf(const DisplayList& list) {
        SvgStyle style;
        style.stroke = list.startStroke;
        style.strokeWidth = list.startWidth;
        style.fill = list.startFill;
        return style;
    }
};

// The file name ends in ".svg" (any letter case).
bool isSvgPath(const QString& path);

// The SVG document of the picture that `ops` leave on a canvas: the operations from the last
// Reset on, in painting order, one element each:
//  - Reset: a rectangle over the whole picture in the background colour (none when transparent);
//  - Line, Cubic: a path ("M x y L x y" or "M x y C x1 y1 x2 y2 x y"), stroke colour, opacity
//    and width as last set, round caps;
//  - FillEllipse: a circle (an ellipse for a rectangle that is not square) filled in the fill
//    colour; DrawEllipse: the same outlined with the current stroke.
// SetStroke and SetFill write nothing of their own. An operation with a coordinate that is not
// finite is left out, as the raster canvas leaves it out. Every coordinate is written in the
// shortest form that reads back as exactly the same float (centres and radii as doubles from
// which the rectangle's floats come back exactly). Returns an empty array when there is no
// Reset with a positive size, i.e. no picture.
QByteArray svgDocument(const std::vector<DrawOp>& ops, const SvgStyle& style = {});

// Writes svgDocument(ops, style) to `path`, whole or not at all (ReplacingFile.h). Nothing when
// saved, otherwise the failure: EncodeFailed when there is no picture to write, CannotCreate
// or WriteFailed.
[[nodiscard]] SaveResult saveSvg(const std::vector<DrawOp>& ops, const QString& path,
                                 const SvgStyle& style = {}, const DeviceFilter& filter = {});
// The same, but the commit is left to the caller (PreparedFile, ReplacingFile.h).
[[nodiscard]] PreparedFile prepareSvg(const std::vector<DrawOp>& ops, const QString& path,
                                      const SvgStyle& style = {}, const DeviceFilter& filter = {});

}  // namespace ramelo
