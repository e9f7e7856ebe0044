#pragma once
// The window's buffer as a widget's paint event paints into it: for painting that keeps what
// it painted, or reads what lies under it.

#include <QImage>
#include <QRect>

class QPainter;
class QWidget;

namespace ramelo {

// The image of w's window that `painter` (begun on w in its paint event) paints into; null
// when it paints anywhere else (a grab, a printer) or the buffer is not an image.
const QImage* windowBuffer(QPainter& painter, const QWidget* w);

// The rectangle of the device that `rect` (widget coordinates) covers, when the painter maps it
// there by a translation and a scale onto whole pixels; empty otherwise.
QRect deviceRect(const QPainter& painter, const QRectF& rect);

}  // namespace ramelo
