#pragma once
// A window's own background as its buffer still holds it. A window that fills its background
// itself fills, at every repaint, pixels that already hold that very background wherever none of
// its children paints; this keeps where that is, so that a repaint fills only the rest.

#include <QBrush>
#include <QRegion>
#include <QSize>
#include <QTransform>

class QPainter;
class QWidget;

namespace ramelo {

class KeptBackground {
  public:
    // The part of `region` (widget coordinates, what this paint of `w` covers) that still has to
    // be filled with `brush`, when `painter` (begun on w) paints into the window's buffer and
    // `open` is the part of w that none of its children paints into. The caller fills it.
    // Everything is filled again after a change of the buffer, the painter's mapping, the brush
    // or the open part (a child moved, shown, hidden), for a brush that is not opaque, and in a
    // paint elsewhere (a grab), which leaves what is known of the buffer as it was.
    QRegion toFill(QPainter& painter, const QWidget* w, const QRegion& region, const QRegion& open,
                   const QBrush& brush);
    void clear() { held_ = QRegion(); }

  private:
    qint64 buffer_ = 0;  // the buffer's serial number
    QSize bufferSize_;
    QTransform transform_;
    QBrush brush_;
    QRegion open_;
    QRegion held_;  // within open_: the pixels that hold the background
};

}  // namespace ramelo
