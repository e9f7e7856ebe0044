#include "widgets/PaintCache.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QStylePainter>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "widgets/Frame.h"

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

namespace {

// A label of Qt's own class (no subclass of it that might paint more, as far as its meta-object
// tells) that shows nothing: no text, pixmap, picture or movie, and no frame.
bool emptyLabel(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && label->metaObject() == &QLabel::staticMetaObject && label->text().isEmpty() &&
           label->pixmap().isNull() && label->picture().isNull() && !label->movie() &&
           label->frameWidth() == 0;
}

// Whether a sibling of `w` stacked below it paints within `area` (the parent's coordinates).
bool paintedBelow(const QWidget* w, const QRect& area) {
    const QWidget* parent = w->parentWidget();
    for (const QObject* child : parent->children()) {
        if (child == w) return false;  // the siblings after w are stacked above it
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (sibling && !sibling->isWindow() && sibling->isVisible() &&
            sibling->geometry().intersects(area)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<QRgb> PaintCache::colourUnder(const QWidget* w) {
    if (!qApp->styleSheet().isEmpty()) return std::nullopt;
    QRect area = w->rect();  // w's bounds in the coordinates of `at`
    for (const QWidget* at = w;;) {
        if (at != w && !at->styleSheet().isEmpty()) return std::nullopt;
        const bool fills =
            at != w && (at->isWindow() ? !at->testAttribute(Qt::WA_NoSystemBackground) &&
                                             !at->testAttribute(Qt::WA_TranslucentBackground)
                                       : at->autoFillBackground());
        if (fills) {
            // A grab of w alone fills w's window colour under it: that must be the same.
            const QBrush& brush = at->palette().brush(at->backgroundRole());
            if (brush.style() != Qt::SolidPattern || !brush.isOpaque() ||
                w->palette().brush(QPalette::Window) != brush) {
                return std::nullopt;
            }
            return brush.color().rgba();
        }
        if (at->isWindow()) return std::nullopt;  // a window that leaves its background clear
        if (at != w) {
            // Between w and the background only the panel's frames, which paint their border
            // alone, and labels that show nothing.
            const auto* frame = qobject_cast<const Frame*>(at);
            if (frame ? !frame->contentsRect().contains(area) : !emptyLabel(at)) {
                return std::nullopt;
            }
        }
        area.translate(at->pos());
        if (paintedBelow(at, area)) return std::nullopt;
        at = at->parentWidget();
    }
}

QImage PaintCache::blank(const QWidget* w, QRgb under) {
    const qreal scale = w->devicePixelRatioF();
    QImage image(QSize(static_cast<int>(std::ceil(w->width() * scale)),
                       static_cast<int>(std::ceil(w->height() * scale))),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // The image's fonts as large as the widget's.
    image.setDotsPerMeterX(qRound(w->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(w->logicalDpiY() / 0.0254));
    image.fill(under);
    return image;
}

void PaintCache::keep(const PaintKey& key, QRgb under, QImage painted) {
    key_ = key;
    under_ = under;
    painted_ = std::move(painted);
    valid_ = true;
}

void PaintCache::paint(QWidget* w, const PaintKey& key,
                       const std::function<void(QStylePainter&)>& draw) {
    const std::optional<QRgb> under = colourUnder(w);
    if (!under) {
        valid_ = false;
        QStylePainter direct(w);
        draw(direct);
        return;
    }
    QPainter painter(w);
    if (!holds(key, *under)) {
        QImage image = blank(w, *under);
        QStylePainter p;
        if (!p.begin(&image, w)) {
            painter.end();
            valid_ = false;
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
        keep(key, *under, std::move(image));
    }
    painter.drawImage(QPointF(0, 0), painted_);
}

void PaintCache::paintOwn(QWidget* w, const PaintKey& key, const std::function<void()>& paintOwn) {
    if (rendering_) {
        paintOwn();  // onto the image of renderKept()
        rendered_ = key;
        return;
    }
    const std::optional<QRgb> under = colourUnder(w);
    if (under && holds(key, *under)) {
        QPainter(w).drawImage(QPointF(0, 0), painted_);
        return;
    }
    valid_ = false;
    paintOwn();
    if (under && !renderPending_) {
        // A widget's paint event cannot render the widget again: the new painting is kept
        // once this paint is done, by rendering the widget onto an image.
        renderPending_ = true;
        QTimer::singleShot(0, w, [this, w] { renderKept(w); });
    }
}

void PaintCache::renderKept(QWidget* w) {
    renderPending_ = false;
    const std::optional<QRgb> under = colourUnder(w);
    if (!under || !w->isVisible()) return;
    QImage image = blank(w, *under);
    rendered_.reset();
    rendering_ = true;
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    rendering_ = false;
    // Kept only when the widget painted through paintOwn (and so under its key) just now.
    if (rendered_) keep(*rendered_, *under, std::move(image));
}

void paintButton(PaintCache& cache, QWidget* w, const QStyleOptionButton& option,
                 QStyle::ControlElement element) {
    PaintKey key = PaintKey::of(option, w);
    key.text = option.text;
    key.icon = option.icon.cacheKey();
    key.iconSize = option.iconSize;
    key.extra = static_cast<int>(option.features);
    cache.paint(w, key, [&](QStylePainter& p) { p.drawControl(element, option); });
}

}  // namespace ramelo
