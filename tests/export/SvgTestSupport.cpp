/*
 * Turns recorded drawing operations and an SVG document into two lists of the same element type,
 * so that a test can compare them with ==. expectedPaint replays the operations with a running
 * stroke, width and fill; parseSvg reads the elements in document order and undoes the text form
 * of numbers and colours. Fields an element does not use stay at their defaults on both sides,
 * since equality looks at the whole struct. For the looser check by pixels, rasterise renders the
 * document and compare measures how far two pictures lie apart.
 */
#include "tests/export/SvgTestSupport.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ramelo::test {

namespace {

bool finitePoints(const DrawOp& op, int n) {
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(op.p[i].x) || !std::isfinite(op.p[i].y)) return false;
    }
    return true;
}

// Orders the edges as the parser's centre and radius form yields them: {8.5, 1, 4.5, 9} becomes
// {4.5, 1, 8.5, 9}.
RectF normalised(const RectF& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

template <typename T>
bool parseNumber(QStringView text, T& out) {
    const QByteArray bytes = text.toLatin1();
    const auto r = std::from_chars(bytes.data(), bytes.data() + bytes.size(), out);
    // The number must use up the whole text, so "12px" fails, and so does the empty text of a
    // missing attribute.
    return r.ec == std::errc() && r.ptr == bytes.data() + bytes.size();
}

// Joins "#RRGGBB" and a separate opacity into 0xAARRGGBB. A failure only ever lowers ok, so
// callers can pass one flag through several reads and test it at the end.
uint32_t colourOf(const QXmlStreamAttributes& a, const QString& name, const QString& opacityName,
                  bool& ok) {
    const QString text = a.value(name).toString();
    if (text.size() != 7 || text[0] != u'#') {
        ok = false;
        return 0;
    }
    bool hexOk = false;
    const uint32_t rgb = text.mid(1).toUInt(&hexOk, 16);
    ok = ok && hexOk;
    uint32_t alpha = 255;
    if (a.hasAttribute(opacityName)) {
        float opacity = 0;
        ok = ok && parseNumber(a.value(opacityName), opacity);
        // Rounding recovers the original alpha byte: 128 written as about 0.50196 gives 128 again,
        // where truncation could land on 127.
        alpha = uint32_t(std::lround(opacity * 255.0f));
    }
    return alpha << 24 | rgb;
}

}  // namespace

std::vector<Painted> expectedPaint(const std::vector<DrawOp>& ops, uint32_t background,
                                   uint32_t stroke, float width, uint32_t fill) {
    std::vector<Painted> out;
    for (const DrawOp& op : ops) {
        Painted p;
        p.kind = op.kind;
        switch (op.kind) {
            case DrawOp::Kind::Reset:
                // Drops what was painted so far but leaves stroke, width and fill alone, so
                // settings made before a reset still hold after it.
                out.clear();
                if ((background >> 24) != 0) {
                    p.rect = {0, 0, float(op.width), float(op.height)};
                    p.argb = background;
                    out.push_back(p);
                }
                break;
            case DrawOp::Kind::SetStroke:
                stroke = op.argb;
                width = op.thickness;
                break;
            case DrawOp::Kind::SetFill:
                fill = op.argb;
                break;
            case DrawOp::Kind::Line:
            case DrawOp::Kind::Cubic: {
                const int n = op.kind == DrawOp::Kind::Line ? 2 : 4;
                // Leaves the switch, not the loop: this operation is skipped and the next one is
                // still handled.
                if (!finitePoints(op, n)) break;
                std::copy(op.p, op.p + n, p.p);
                p.argb = stroke;
                p.width = width;
                out.push_back(p);
                break;
            }
            case DrawOp::Kind::FillEllipse:
            case DrawOp::Kind::DrawEllipse: {
                const RectF& r = op.rect;
                if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
                    !std::isfinite(r.bottom)) {
                    break;
                }
                p.rect = normalised(r);
                const bool filled = op.kind == DrawOp::Kind::FillEllipse;
                p.argb = filled ? fill : stroke;
                // A fill gets width 0 because the parser leaves the width of a filled ellipse at
                // its default.
                p.width = filled ? 0 : width;
                out.push_back(p);
                break;
            }
        }
    }
    return out;
}

ParsedSvg parseSvg(const QByteArray& document) {
    ParsedSvg svg;
    QXmlStreamReader xml(document);
    bool ok = true;
    // Keeps the first message only; once ok is false, later failures do not overwrite it.
    auto fail = [&](const QString& why) {
        if (ok) svg.error = why;
        ok = false;
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        Painted p;
        if (name == u"svg") {
            ok = ok && parseNumber(a.value(QLatin1String("width")), svg.width) &&
                 parseNumber(a.value(QLatin1String("height")), svg.height);
            svg.viewBox = a.value(QLatin1String("viewBox")).toString();
            continue;
        }
        // Groups are passed over and their attributes are not applied to the children, which are
        // read as further elements of one flat list.
        if (name == u"g") continue;
        if (name == u"rect") {
            p.kind = DrawOp::Kind::Reset;
            ok = ok && parseNumber(a.value(QLatin1String("width")), p.rect.right) &&
                 parseNumber(a.value(QLatin1String("height")), p.rect.bottom);
            p.argb = colourOf(a, QStringLiteral("fill"), QStringLiteral("fill-opacity"), ok);
        } else if (name == u"path") {
            // The split demands single spaces: "M x y L x y" gives 6 parts and "M x y C" with
            // three points gives 10. Any other shape is reported as an error.
            const QStringList d = a.value(QLatin1String("d")).toString().split(u' ');
            int n = 0;
            if (d.size() == 6 && d[0] == u"M" && d[3] == u"L") {
                p.kind = DrawOp::Kind::Line;
                n = 2;
            } else if (d.size() == 10 && d[0] == u"M" && d[3] == u"C") {
                p.kind = DrawOp::Kind::Cubic;
                n = 4;
            } else {
                fail(QStringLiteral("path data \"%1\"").arg(d.join(u' ')));
            }
            for (int i = 0; i < n; ++i) {
                // Skips the command letter at index 3: points 0, 1, 2 and 3 start at parts 1, 4, 6
                // and 8.
                const int at = i == 0 ? 1 : 2 + 2 * i;
                ok = ok && parseNumber(QStringView(d[at]), p.p[i].x) &&
                     parseNumber(QStringView(d[at + 1]), p.p[i].y);
            }
            p.argb = colourOf(a, QStringLiteral("stroke"), QStringLiteral("stroke-opacity"), ok);
            ok = ok && parseNumber(a.value(QLatin1String("stroke-width")), p.width);
        } else if (name == u"circle" || name == u"ellipse") {
            // Doubles keep the rounding of centre and radius out of the edges, which are narrowed
            // to float only once. With cx 6.5 and rx 2 the edges are 4.5 and 8.5.
            double cx = 0, cy = 0, rx = 0, ry = 0;
            ok = ok && parseNumber(a.value(QLatin1String("cx")), cx) &&
                 parseNumber(a.value(QLatin1String("cy")), cy);
            if (name == u"circle") {
                ok = ok && parseNumber(a.value(QLatin1String("r")), rx);
                ry = rx;
            } else {
                ok = ok && parseNumber(a.value(QLatin1String("rx")), rx) &&
                     parseNumber(a.value(QLatin1String("ry")), ry);
            }
            p.rect = {float(cx - rx), float(cy - ry), float(cx + rx), float(cy + ry)};
            // The mere presence of fill decides the kind, so fill="none" would be taken for a fill
            // and then fail as a colour.
            if (a.hasAttribute(QLatin1String("fill"))) {
                p.kind = DrawOp::Kind::FillEllipse;
                p.argb = colourOf(a, QStringLiteral("fill"), QStringLiteral("fill-opacity"), ok);
            } else {
                p.kind = DrawOp::Kind::DrawEllipse;
                p.argb =
                    colourOf(a, QStringLiteral("stroke"), QStringLiteral("stroke-opacity"), ok);
                ok = ok && parseNumber(a.value(QLatin1String("stroke-width")), p.width);
            }
        } else {
            fail(QStringLiteral("unexpected element <%1>").arg(name));
            continue;
        }
        // Failed number and colour reads only clear ok, so their message is made here. The size
        // before the push is this element's index.
        if (!ok && svg.error.isEmpty()) {
            svg.error =
                QStringLiteral("bad attributes on <%1> #%2").arg(name).arg(svg.elements.size());
        }
        svg.elements.push_back(p);
    }
    if (xml.hasError()) fail(xml.errorString());
    svg.ok = ok;
    return svg;
}

QImage rasterise(const QByteArray& document) {
    QSvgRenderer renderer(document);
    const QSize size = renderer.defaultSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before translucent edges are
    // blended onto it.
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
}

PictureDifference compare(const QImage& a, const QImage& b) {
    PictureDifference d;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Two null images have equal sizes, hence the separate test. The huge results make a usual
    // upper limit fail instead of passing on an empty sum.
    if (x.size() != y.size() || x.isNull()) {
        d.meanAbs = d.farShare = 1e9;
        d.maxAbs = 1 << 30;
        return d;
    }
    uint64_t sum = 0, far = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* px = reinterpret_cast<const uint32_t*>(x.constScanLine(row));
        const auto* py = reinterpret_cast<const uint32_t*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int c =
                    std::abs(int((px[col] >> shift) & 0xFF) - int((py[col] >> shift) & 0xFF));
                // The sum runs over four channels, alpha included: a one-pixel picture differing
                // by 4 in one channel has maxAbs 4 and meanAbs 4 / 4 = 1.
                sum += uint64_t(c);
                worst = std::max(worst, c);
            }
            d.maxAbs = std::max(d.maxAbs, worst);
            if (worst > 64) ++far;
        }
    }
    const double pixels = double(x.width()) * x.height();
    d.meanAbs = double(sum) / (pixels * 4);
    d.farShare = double(far) / pixels;
    return d;
}

}  // namespace ramelo::test
