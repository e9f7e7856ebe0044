/*
 * Keeps a control's finished pixels together with a copy of the background they were painted on. A
 * repaint first asks wholeInBuffer whether the whole control goes into the window's buffer, then
 * compares the key and the background, and either puts the kept image back or paints anew and
 * stores the result. paint draws into an image of its own, while paintOwn lets the control paint
 * into the buffer and copies the pixels from there.
 */
#include "dialogs/PaintCache.h"

#include <QPainter>
#include <QStyleOption>
#include <QStylePainter>
#include <QWidget>
#include <cstring>

#include "dialogs/WindowBuffer.h"

namespace ramelo {

// Fills in what style options have in common. Text, icon, margins and extra keep their defaults,
// so a caller whose painting depends on them must set them, as paintButton does.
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
    // The last test subtracts the repainted region from the widget. If only the left half of an 80
    // by 22 button is repainted, 40 by 22 pixels remain and the cache is bypassed.
    if (device.isEmpty() || !buffer->rect().contains(device) ||
        !(QRegion(w->rect()) - region).isEmpty()) {
        buffer = nullptr;
        return {};
    }
    return device;
}

void PaintCache::paint(QWidget* w, const QRegion& region, const PaintKey& key,
                       const std::function<void(QStylePainter&)>& draw) {
    QPainter painter(w);
    const QImage* buffer = nullptr;
    const QRect device = wholeInBuffer(painter, w, region, buffer);
    if (!buffer) {
        // This painter must end before another one can begin on the same widget.
        painter.end();
        valid_ = false;
        QStylePainter direct(w);
        draw(direct);
        return;
    }
    // The pixels under the control as this repaint has left them so far (what its parent and
    // the siblings below it painted), compared where they lie.
    if (!valid_ || !(key == key_) || !sameAsUnder(*buffer, device)) {
        valid_ = false;
        // The two images share their pixels until drawing starts on painted_, which then detaches,
        // so `under` keeps the bare background.
        QImage under = buffer->copy(device);
        painted_ = under;
        // A control 80 wide that covers 120 device pixels gets a ratio of 1.5, so the image drawn
        // at (0, 0) fills it exactly.
        painted_.setDevicePixelRatio(device.width() / static_cast<qreal>(w->width()));
        // The image's fonts as large as the widget's.
        painted_.setDotsPerMeterX(qRound(w->logicalDpiX() / 0.0254));
        painted_.setDotsPerMeterY(qRound(w->logicalDpiY() / 0.0254));
        QStylePainter p;
        if (!p.begin(&painted_, w)) {
            painter.end();
            QStylePainter direct(w);
            draw(direct);
            return;
        }
        // A painter on an image starts plain; this one starts as the widget's own does.
        p.setFont(painter.font());
        p.setPen(painter.pen());
        p.setBrush(painter.brush());
        p.setBackground(painter.background());
        p.setLayoutDirection(painter.layoutDirection());
        p.setRenderHints(painter.renderHints());
        draw(p);
        p.end();
        // Stored only after drawing has finished, so an interrupted painting is never taken for a
        // valid one.
        under_ = std::move(under);
        key_ = key;
        valid_ = true;
    }
    // The kept image already contains the background, so it replaces the pixels; blending would
    // apply translucent edges twice.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), painted_);
}

void PaintCache::paintOwn(QWidget* w, const QRegion& region, const PaintKey& key,
                          const std::function<void()>& paintOwn) {
    const QImage* buffer = nullptr;
    QRect device;
    QImage under;
    {
        QPainter painter(w);
        device = wholeInBuffer(painter, w, region, buffer);
        if (buffer && valid_ && key == key_ && sameAsUnder(*buffer, device)) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint(0, 0), painted_);
            return;
        }
        // The background has to be copied before paintOwn() covers it. The painter's scope closes
        // first, because the control begins its own painter on the same widget.
        if (buffer) under = buffer->copy(device);
    }
    valid_ = false;
    paintOwn();
    if (!buffer) return;
    painted_ = buffer->copy(device);
    painted_.setDevicePixelRatio(device.width() / static_cast<qreal>(w->width()));
    under_ = std::move(under);
    key_ = key;
    valid_ = true;
}

bool PaintCache::sameAsUnder(const QImage& buffer, const QRect& device) const {
    if (under_.size() != device.size() || under_.format() != buffer.format()) return false;
    // Sizes are in bytes: at 32 bits a pixel, a width of 80 is 320 bytes and an x of 10 is an
    // offset of 40. Rows are compared one by one, as the buffer's lines are longer than those of
    // the copy.
    const qsizetype bytes = static_cast<qsizetype>(device.width()) * buffer.depth() / 8;
    const qsizetype offset = static_cast<qsizetype>(device.x()) * buffer.depth() / 8;
    for (int y = 0; y < device.height(); ++y) {
        if (std::memcmp(buffer.constScanLine(device.y() + y) + offset, under_.constScanLine(y),
                        static_cast<size_t>(bytes)) != 0)
            return false;
    }
    return true;
}

void paintButton(PaintCache& cache, QWidget* w, const QRegion& region,
                 const QStyleOptionButton& option, QStyle::ControlElement element) {
    PaintKey key = PaintKey::of(option, w);
    // A changed caption, icon or feature flag makes the key differ, so the button is painted anew
    // without a call to clear().
    key.text = option.text;
    key.icon = option.icon.cacheKey();
    key.iconSize = option.iconSize;
    key.extra = static_cast<int>(option.features);
    cache.paint(w, region, key, [&](QStylePainter& p) { p.drawControl(element, option); });
}

}  // namespace ramelo
