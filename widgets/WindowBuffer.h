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

// The pixels of `buffer` (what `painter` paints into) to write straight into at `device`, as
// the painter would: where its system clip holds every pixel there, the pixels are 32-bit and
// nobody else holds them; null otherwise.
uchar* writablePixels(QPainter& painter, const QImage& buffer, const QRect& device);

// The rectangle of the device that `rect` (widget coordinates) covers, when the painter maps it
// there by a translation and a scale onto whole pixels; empty otherwise.
QRect deviceRect(const QPainter& painter, const QRectF& rect);

}  // namespace ramelo
