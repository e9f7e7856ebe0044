/*
 * Subtracts the pixels already filled from each repaint, and forgets them once anything they
 * depended on differs.
 */
#include "widgets/KeptBackground.h"

#include <QPainter>

#include "widgets/WindowBuffer.h"

namespace ramelo {

QRegion KeptBackground::toFill(QPainter& painter, const QWidget* w, const QRegion& region,
                               const QRegion& open, const QBrush& brush) {
    const QImage* buffer = windowBuffer(painter, w);
    if (!buffer) {
        return region;
    }
    // The low half changes as the image is painted into; the high half stays with its data.
    const qint64 serial = buffer->cacheKey() >> 32;
    // A brush that lets what lies under it show through would be blended twice.
    if (!brush.isOpaque() || serial != buffer_ || buffer->size() != bufferSize_ ||
        painter.deviceTransform() != transform_ || brush != brush_ || open != open_) {
        held_ = QRegion();
        buffer_ = serial;
        bufferSize_ = buffer->size();
        transform_ = painter.deviceTransform();
        brush_ = brush;
        open_ = open;
    }
    // Taken before held_ grows, or open pixels asked for now would never be filled.
    const QRegion fill = region - held_;
    if (brush.isOpaque()) {
        held_ += region & open;
    }
    return fill;
}

}  // namespace ramelo
