/*
 * Turns a recorded list of drawing operations into SVG text in memory and hands it to
 * ReplacingFile's functions to be stored. svgDocument() goes through the list twice: first to find
 * where the final picture starts and which pen settings hold there, then from that point on to
 * write the elements. The pen is the state carried from one operation to the next, and the small
 * helpers format numbers, colours and attributes for it. An empty document stands for "no picture"
 * and becomes EncodeFailed before any file is created.
 */
#include "export/SvgWriter.h"

#include <QFileInfo>
#include <QXmlStreamWriter>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ramelo {

namespace {

// The shortest text that reads back as exactly `v` (std::to_chars without a format does that).
template <typename T>
QString number(T v) {
    // Ample for the types used here: the shortest form of a double takes at most 24 characters.
    // The type matters: 0.1f gives "0.1", but the same value widened to double gives
    // "0.10000000149011612". std::to_chars ignores the locale, so the decimal separator is a
    // point.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Drops the alpha, which opacityText() writes separately, and pads to six digits: 0x800000FF gives
// "#0000ff".
QString colourText(uint32_t argb) {
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// Alpha as an opacity from 0 to 1; nothing for an opaque colour (the attribute's default).
QString opacityText(uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    if (alpha == 255) return {};
    // Alpha 51 gives 51 / 255, written as "0.2".
    return number(static_cast<float>(alpha) / 255.0f);
}

// Tests only the coordinates that the kind uses, so leftovers in other fields do not drop an
// operation. Resets and settings pass, as they must take effect in any case. Without this test
// "inf" or "nan" would end up in the document.
bool finite(const DrawOp& op) {
    switch (op.kind) {
        case DrawOp::Kind::Line:
            return std::isfinite(op.p[0].x) && std::isfinite(op.p[0].y) &&
                   std::isfinite(op.p[1].x) && std::isfinite(op.p[1].y);
        case DrawOp::Kind::Cubic:
            for (const PointF& p : op.p) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
            }
            return true;
        case DrawOp::Kind::FillEllipse:
        case DrawOp::Kind::DrawEllipse:
            return std::isfinite(op.rect.left) && std::isfinite(op.rect.top) &&
                   std::isfinite(op.rect.right) && std::isfinite(op.rect.bottom);
        default:
            return true;
    }
}

struct Pen {
    uint32_t stroke;
    float width;
    uint32_t fill;
};

// QXmlStreamWriter adds attributes to the element begun last, so call this right after writing the
// element and before starting another.
void writeStrokeAttributes(QXmlStreamWriter& xml, const Pen& pen) {
    xml.writeAttribute(QStringLiteral("stroke"), colourText(pen.stroke));
    const QString opacity = opacityText(pen.stroke);
    if (!opacity.isEmpty()) xml.writeAttribute(QStringLiteral("stroke-opacity"), opacity);
    xml.writeAttribute(QStringLiteral("stroke-width"), number(pen.width));
}

void writePath(QXmlStreamWriter& xml, const DrawOp& op, const Pen& pen) {
    // A line from (1, 2) to (3.5, 4) becomes "M 1 2 L 3.5 4".
    QString d = QStringLiteral("M %1 %2 ").arg(number(op.p[0].x), number(op.p[0].y));
    if (op.kind == DrawOp::Kind::Line) {
        d += QStringLiteral("L %1 %2").arg(number(op.p[1].x), number(op.p[1].y));
    } else {
        d += QStringLiteral("C %1 %2 %3 %4 %5 %6")
                 .arg(number(op.p[1].x), number(op.p[1].y), number(op.p[2].x), number(op.p[2].y),
                      number(op.p[3].x), number(op.p[3].y));
    }
    xml.writeEmptyElement(QStringLiteral("path"));
    xml.writeAttribute(QStringLiteral("d"), d);
    writeStrokeAttributes(xml, pen);
}

void writeEllipse(QXmlStreamWriter& xml, const DrawOp& op, const Pen& pen) {
    // Sums and differences of two floats are exact in double, so left = cx - rx and
    // right = cx + rx give the rectangle's floats back exactly. A rectangle given right to left
    // (or bottom to top) bounds the same ellipse.
    const RectF& r = op.rect;
    const double cx = (double(r.left) + double(r.right)) / 2;
    const double cy = (double(r.top) + double(r.bottom)) / 2;
    const double rx = std::abs(double(r.right) - double(r.left)) / 2;
    const double ry = std::abs(double(r.bottom) - double(r.top)) / 2;
    // Left 10, top 5, right 30, bottom 25 give centre (20, 15) and both radii 10, a circle. With
    // bottom 15 the centre is (20, 10) and ry is 5, an ellipse. The exact comparison is sound
    // because the radii carry no rounding error.
    if (rx == ry) {
        xml.writeEmptyElement(QStringLiteral("circle"));
        xml.writeAttribute(QStringLiteral("cx"), number(cx));
        xml.writeAttribute(QStringLiteral("cy"), number(cy));
        xml.writeAttribute(QStringLiteral("r"), number(rx));
    } else {
        xml.writeEmptyElement(QStringLiteral("ellipse"));
        xml.writeAttribute(QStringLiteral("cx"), number(cx));
        xml.writeAttribute(QStringLiteral("cy"), number(cy));
        xml.writeAttribute(QStringLiteral("rx"), number(rx));
        xml.writeAttribute(QStringLiteral("ry"), number(ry));
    }
    // A filled ellipse gets no stroke, which SVG leaves out by default; an outlined one inherits
    // fill "none" from the group around it.
    if (op.kind == DrawOp::Kind::FillEllipse) {
        xml.writeAttribute(QStringLiteral("fill"), colourText(pen.fill));
        const QString opacity = opacityText(pen.fill);
        if (!opacity.isEmpty()) xml.writeAttribute(QStringLiteral("fill-opacity"), opacity);
    } else {
        writeStrokeAttributes(xml, pen);
    }
}

}  // namespace

// Looks at the last part of the path only, so "a.svg/picture" does not count, while "picture.SVG"
// does.
bool isSvgPath(const QString& path) {
    return QFileInfo(path).fileName().endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

QByteArray svgDocument(const std::vector<DrawOp>& ops, const SvgStyle& style) {
    // Settings persist across a Reset, but the picture does not: follow the settings through
    // every operation and write only what the last Reset leaves.
    Pen pen{style.stroke, style.strokeWidth, style.fill};
    // ops.size() means that no Reset has been found.
    size_t start = ops.size();
    Pen startPen = pen;
    for (size_t i = 0; i < ops.size(); ++i) {
        const DrawOp& op = ops[i];
        if (op.kind == DrawOp::Kind::Reset) {
            start = i;
            // The settings in force at this Reset, where the second pass begins. For SetStroke,
            // Line, Reset, Line this leaves start = 2 and the new stroke in startPen; the first
            // line is not written.
            startPen = pen;
        } else if (op.kind == DrawOp::Kind::SetStroke) {
            pen.stroke = op.argb;
            pen.width = op.thickness;
        } else if (op.kind == DrawOp::Kind::SetFill) {
            pen.fill = op.argb;
        }
    }
    // The first test guards ops[start]. Only the last Reset counts: if its size is not positive
    // there is no picture, even if an earlier one had a size.
    if (start == ops.size() || ops[start].width <= 0 || ops[start].height <= 0) return {};

    const DrawOp& reset = ops[start];
    // A scale of zero or less counts as 1.
    const int scale = style.scale > 0 ? style.scale : 1;
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    // Widened before multiplying, since a large picture times the scale can exceed an int. A 640 x
    // 480 picture at scale 2 gets width 1280 and height 960, while the viewBox stays "0 0 640
    // 480".
    xml.writeAttribute(QStringLiteral("width"), number(int64_t(reset.width) * scale));
    xml.writeAttribute(QStringLiteral("height"), number(int64_t(reset.height) * scale));
    xml.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 %1 %2").arg(reset.width).arg(reset.height));
    // Shared by every element below: strokes have round caps, shapes are unfilled unless they
    // say otherwise.
    xml.writeStartElement(QStringLiteral("g"));
    xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
    xml.writeAttribute(QStringLiteral("stroke-linecap"), QStringLiteral("round"));

    // Back to the settings at the Reset: the first pass left `pen` as it is after the last
    // operation, and those changes are now made again, each in its turn.
    pen = startPen;
    for (size_t i = start; i < ops.size(); ++i) {
        const DrawOp& op = ops[i];
        if (!finite(op)) continue;
        switch (op.kind) {
            case DrawOp::Kind::Reset:
                // Reached once, as the first operation of this pass, so the background lies
                // beneath everything else. With no x or y given, the rectangle starts at 0, 0.
                if ((style.background >> 24) != 0) {
                    xml.writeEmptyElement(QStringLiteral("rect"));
                    xml.writeAttribute(QStringLiteral("width"), number(op.width));
                    xml.writeAttribute(QStringLiteral("height"), number(op.height));
                    xml.writeAttribute(QStringLiteral("fill"), colourText(style.background));
                    const QString opacity = opacityText(style.background);
                    if (!opacity.isEmpty()) {
                        xml.writeAttribute(QStringLiteral("fill-opacity"), opacity);
                    }
                }
                break;
            // Only the elements written after this see the new values.
            case DrawOp::Kind::SetStroke:
                pen.stroke = op.argb;
                pen.width = op.thickness;
                break;
            case DrawOp::Kind::SetFill:
                pen.fill = op.argb;
                break;
            case DrawOp::Kind::Line:
            case DrawOp::Kind::Cubic:
                writePath(xml, op, pen);
                break;
            case DrawOp::Kind::FillEllipse:
            case DrawOp::Kind::DrawEllipse:
                writeEllipse(xml, op, pen);
                break;
        }
    }
    xml.writeEndElement();  // g
    xml.writeEndElement();  // svg
    xml.writeEndDocument();
    return out;
}

SaveResult saveSvg(const std::vector<DrawOp>& ops, const QString& path, const SvgStyle& style,
                   const DeviceFilter& filter) {
    return prepareSvg(ops, path, style, filter).commit();
}

PreparedFile prepareSvg(const std::vector<DrawOp>& ops, const QString& path, const SvgStyle& style,
                        const DeviceFilter& filter) {
    const QByteArray document = svgDocument(ops, style);
    // Building the document first means that a list without a picture leaves the target untouched
    // and creates no temporary file.
    if (document.isEmpty()) {
        return PreparedFile{{}, SaveFailure{SaveFailure::Kind::EncodeFailed, path, {}}};
    }
    // Capturing by reference is enough, as prepareReplacing() calls the function before it
    // returns. The device claims full success even after a failed write, so a full disk shows up
    // as WriteFailed from prepareReplacing(), not through this comparison.
    return prepareReplacing(
        path, [&](QIODevice& device) { return device.write(document) == document.size(); }, filter);
}

}  // namespace ramelo
