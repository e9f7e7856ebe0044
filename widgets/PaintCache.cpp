#include "widgets/PaintCache.h"

#include <QPainter>
#include <QStyleOption>
#include <QStylePainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "widgets/WindowBuffer.h"

namespace ramelo {

PaintKey PaintKey::of(const QStyleOption& option, const QWidget* w) {
    PaintKey k;
    k.state = option.state;
    k.direction = option.direction;
    k.rect = option.rect;
    k.palette = option.palette;
    k.font = w->font();
    k.scale = w->devicePixelRatioF();
    k.style = w->style();
    k.styleSheet = w->styleSheet();
    return k;
}

QRect PaintCache::wholeInBuffer(QPainter& painter, const QWidget* w, const QRegion& region,
                                const QImage*& buffer) {
    buffer = windowBuffer(painter, w);
    const QRect device = buffer ? deviceRect(painter, QRectF(w->rect())) : QRect();
    if (device.isEmpty() || !buffer->rect().contains(device) ||
        !(QRegion(w->rect()) - region).isEmpty()) {
        buffer = nullptr;
        return {};
    }
    return device;
}

void PaintCache::paint(QWidget* w, const QRegion& region, const PaintKey& key,
                       const std::function<void(QStylePainter&)>& draw) {
    paintKept(w, region, key, kWhole, draw);
}

void PaintCache::paintFrame(QWidget* w, const QRegion& region, const PaintKey& key, int border,
                            const std::function<void(QStylePainter&)>& draw) {
    paintKept(w, region, key, std::max(0, border), draw);
}

bool PaintCache::drawOnto(QImage& image, const QPainter& like, QWidget* w,
                          const std::function<void(QStylePainter&)>& draw) {
    // The image's fonts as large as the widget's.
    image.setDotsPerMeterX(qRound(w->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(w->logicalDpiY() / 0.0254));
    QStylePainter p;
    if (!p.begin(&image, w)) {
        return false;
    }
    // A painter on an image starts plain; this one starts as the widget's own does.
    p.setFont(like.font());
    p.setPen(like.pen());
    p.setBrush(like.brush());
    p.setBackground(like.background());
    p.setLayoutDirection(like.layoutDirection());
    p.setRenderHints(like.renderHints());
    draw(p);
    return true;
}

void PaintCache::paintKept(QWidget* w, const QRegion& region, const PaintKey& key, int border,
                           const std::function<void(QStylePainter&)>& draw) {
    QPainter painter(w);
    const QImage* buffer = nullptr;
    const QRect device = wholeInBuffer(painter, w, region, buffer);
    if (!buffer) {
        painter.end();
        valid_ = false;
        QStylePainter direct(w);
        draw(direct);
        return;
    }
    // The pixels under the control as this repaint has left them so far (what its parent and
    // the siblings below it painted), compared where they lie.
    if (valid_ && key == key_ && putBack(painter, *buffer, device)) {
        return;
    }
    valid_ = false;
    QImage under = buffer->copy(device);
    painted_ = under;
    painted_.setDevicePixelRatio(device.width() / static_cast<qreal>(w->width()));
    if (!drawOnto(painted_, painter, w, draw)) {
        painter.end();
        QStylePainter direct(w);
        draw(direct);
        return;
    }
    kept_ = border == kWhole ? QRegion(painted_.rect())
                             : frameKept(under, painter, w, border, draw);
    keepUnder(std::move(under));
    key_ = key;
    valid_ = true;
    drawKept(painter);
}

void PaintCache::drawKept(QPainter& painter) const {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (kept_ == QRegion(painted_.rect())) {
        painter.drawImage(QPoint(0, 0), painted_);
        return;
    }
    const qreal scale = painted_.devicePixelRatio();
    for (const QRect& part : kept_) {
        painter.drawImage(QRectF(part.x() / scale, part.y() / scale, part.width() / scale,
                                 part.height() / scale),
                          painted_, QRectF(part));
    }
}

bool PaintCache::putBack(QPainter& painter, const QImage& buffer, const QRect& device) const {
    if (under_.size() != device.size() || under_.format() != buffer.format()) {
        return false;
    }
    // Where the painter may paint every pixel of the control into a buffer that nobody else
    // holds, the rows go straight in.
    if (uchar* bits = writablePixels(painter, buffer, device)) {
        return swapIn(bits, buffer.bytesPerLine(), device);
    }
    if (!sameAsUnder(buffer, device)) {
        return false;
    }
    drawKept(painter);
    return true;
}

void PaintCache::keepUnder(QImage under) {
    under_ = std::move(under);
    // Most controls lie on one colour (the panel's background): then every row of what lay
    // under them is one and the same short row, which stays in the processor's cache.
    uniformRow_.clear();
    if (under_.depth() != 32 || under_.isNull()) return;
    const qsizetype bytes = static_cast<qsizetype>(under_.width()) * 4;
    const uchar* first = under_.constScanLine(0);
    for (int x = 1; x < under_.width(); ++x) {
        if (std::memcmp(first + x * 4, first, 4) != 0) return;
    }
    for (int y = 1; y < under_.height(); ++y) {
        if (std::memcmp(under_.constScanLine(y), first, static_cast<size_t>(bytes)) != 0) return;
    }
    uniformRow_ = QByteArray(reinterpret_cast<const char*>(first), bytes);
}

bool PaintCache::swapIn(uchar* bits, qsizetype stride, const QRect& device) const {
    // Row by row: each row of the buffer is compared with what lay under the painting and, while
    // they agree, replaced by the painting's row. At the first row that differs the rows done
    // are given back what lay there, which is what they held.
    const bool uniform = !uniformRow_.isEmpty();
    const uchar* under = uniform ? reinterpret_cast<const uchar*>(uniformRow_.constData())
                                 : under_.constBits();
    const qsizetype underStride = uniform ? 0 : under_.bytesPerLine();
    const uchar* painted = painted_.constBits();
    const qsizetype paintedStride = painted_.bytesPerLine();
    const auto visit = [&](auto&& row) {
        for (const QRect& part : kept_) {
            const size_t bytes = static_cast<size_t>(part.width()) * 4;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                uchar* at = bits + (device.y() + y) * stride + (device.x() + part.x()) * 4;
                if (!row(at, under + y * underStride + part.x() * 4,
                         painted + y * paintedStride + part.x() * 4, bytes)) {
                    return false;
                }
            }
        }
        return true;
    };
    int rows = 0;
    const bool same = visit([&](uchar* at, const uchar* u, const uchar* p, size_t bytes) {
        if (bytes <= 16) {
            // A frame's side: a pixel or a few, compared without a call.
            for (size_t i = 0; i < bytes; i += 4) {
                uint32_t have, had;
                std::memcpy(&have, at + i, 4);
                std::memcpy(&had, u + i, 4);
                if (have != had) return false;
            }
        } else if (std::memcmp(at, u, bytes) != 0) {
            return false;
        }
        std::memcpy(at, p, bytes);
        ++rows;
        return true;
    });
    if (!same) {
        visit([&](uchar* at, const uchar* u, const uchar*, size_t bytes) {
            if (rows-- == 0) return false;
            std::memcpy(at, u, bytes);
            return true;
        });
    }
    return same;
}

QRegion PaintCache::frameKept(const QImage& under, const QPainter& like, QWidget* w, int border,
                              const std::function<void(QStylePainter&)>& draw) const {
    const QRegion whole(painted_.rect());
    const qreal edge = border * painted_.devicePixelRatio();
    if (edge != std::round(edge)) {
        return whole;  // the border does not end on a whole device pixel
    }
    const int e = static_cast<int>(edge);
    const QRect inside = painted_.rect().adjusted(e, e, -e, -e);
    if (inside.isEmpty()) {
        return whole;
    }
    // An inside that came out as it lay could still have been painted over with its own
    // colours; on a clear image any painting there shows.
    QImage clear(painted_.size(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    clear.setDevicePixelRatio(painted_.devicePixelRatio());
    QImage blank = clear;
    blank.detach();
    if (!same(painted_, QPoint(), under, inside) || !drawOnto(clear, like, w, draw) ||
        !same(clear, QPoint(), blank, inside)) {
        return whole;
    }
    return whole - inside;
}

void PaintCache::paintOwn(QWidget* w, const QRegion& region, const PaintKey& key,
                          const std::function<void()>& paintOwn) {
    const QImage* buffer = nullptr;
    QRect device;
    QImage under;
    {
        QPainter painter(w);
        device = wholeInBuffer(painter, w, region, buffer);
        if (buffer && valid_ && key == key_ && putBack(painter, *buffer, device)) {
            return;
        }
        if (buffer) under = buffer->copy(device);
    }
    valid_ = false;
    paintOwn();
    if (!buffer) return;
    painted_ = buffer->copy(device);
    painted_.setDevicePixelRatio(device.width() / static_cast<qreal>(w->width()));
    kept_ = QRegion(painted_.rect());
    keepUnder(std::move(under));
    key_ = key;
    valid_ = true;
}

bool PaintCache::same(const QImage& a, QPoint at, const QImage& b, const QRect& rect) {
    if (a.format() != b.format()) return false;
    const qsizetype bytes = static_cast<qsizetype>(rect.width()) * a.depth() / 8;
    const qsizetype offsetA = static_cast<qsizetype>(rect.x() + at.x()) * a.depth() / 8;
    const qsizetype offsetB = static_cast<qsizetype>(rect.x()) * b.depth() / 8;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        if (std::memcmp(a.constScanLine(y + at.y()) + offsetA, b.constScanLine(y) + offsetB,
                        static_cast<size_t>(bytes)) != 0)
            return false;
    }
    return true;
}

bool PaintCache::sameAsUnder(const QImage& buffer, const QRect& device) const {
    if (under_.size() != device.size()) return false;
    for (const QRect& part : kept_) {
        if (!same(buffer, device.topLeft(), under_, part)) return false;
    }
    return true;
}

void paintButton(PaintCache& cache, QWidget* w, const QRegion& region,
                 const QStyleOptionButton& option, QStyle::ControlElement element) {
    PaintKey key = PaintKey::of(option, w);
    key.text = option.text;
    key.icon = option.icon.cacheKey();
    key.iconSize = option.iconSize;
    key.extra = static_cast<int>(option.features);
    cache.paint(w, region, key, [&](QStylePainter& p) { p.drawControl(element, option); });
}

}  // namespace ramelo
