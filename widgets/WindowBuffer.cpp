/*
 * Lets painting code reach the pixels of the window's backing store directly. Each function checks
 * its own conditions and returns null or an empty rectangle when they fail, so callers need
 * another way to paint.
 */
#include "widgets/WindowBuffer.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace ramelo {

const QImage* windowBuffer(QPainter& painter, const QWidget* w) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    QBackingStore* store = w->window()->backingStore();
    if (!device || !store || device != store->paintDevice() ||
        device->devType() != QInternal::Image) {
        return nullptr;
    }
    return static_cast<const QImage*>(device);
}

uchar* writablePixels(QPainter& painter, const QImage& buffer, const QRect& device) {
    QPaintEngine* engine = painter.paintEngine();
    const QRegion clip = engine ? engine->systemClip() : QRegion();
    // Subtracting the clip leaves the pixels outside it, so one such pixel is enough to refuse.
    if (!buffer.isDetached() || buffer.depth() != 32 || clip.isEmpty() ||
        !(QRegion(device) - clip).isEmpty()) {
        return nullptr;
    }
    // The painter holds the buffer open for writing; nobody else shares it.
    return const_cast<uchar*>(buffer.constBits());
}

QRect deviceRect(const QPainter& painter, const QRectF& rect) {
    const QTransform& t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale) {
        return {};
    }
    const QRectF mapped = t.mapRect(rect);
    const QRect whole = mapped.toRect();
    // At scale 1.5, x from 2 to 4 maps to 3 to 6 and passes; 1 to 3 maps to 1.5 to 4.5, which
    // rounding changes.
    return QRectF(whole) == mapped ? whole : QRect();
}

}  // namespace ramelo
