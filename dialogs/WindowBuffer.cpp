/*
 * Lets paint code find the image behind a QPainter and the exact pixels that a widget rectangle
 * covers in it.
 */
#include "dialogs/WindowBuffer.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace ramelo {

const QImage* windowBuffer(QPainter& painter, const QWidget* w) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    QBackingStore* store = w->window()->backingStore();
    // The devType test is what makes the cast below valid.
    if (!device || !store || device != store->paintDevice() ||
        device->devType() != QInternal::Image) {
        return nullptr;
    }
    return static_cast<const QImage*>(device);
}

QRect deviceRect(const QPainter& painter, const QRectF& rect) {
    const QTransform& t = painter.deviceTransform();
    // Transform types are ordered, so this refuses rotation, shear and projection.
    if (t.type() > QTransform::TxScale) {
        return {};
    }
    const QRectF mapped = t.mapRect(rect);
    const QRect whole = mapped.toRect();
    // At scale 1.5 from the origin, a width of 10 maps to 15 and passes; 5 maps to 7.5 and gives
    // the empty rectangle.
    return QRectF(whole) == mapped ? whole : QRect();
}

}  // namespace ramelo
