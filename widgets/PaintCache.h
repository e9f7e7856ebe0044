#pragma once
// A control's last painting kept and shown again while neither what decides its look nor what
// lies under it has changed. Text costs tens of microseconds a control to paint (shaping, and
// fallback fonts for the Japanese captions), a kept painting a few, and a repaint of the whole
// window paints some thirty captioned controls.

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStyle>
#include <functional>

class QPainter;
class QRegion;
class QStyleOption;
class QStyleOptionButton;
class QStylePainter;
class QWidget;

namespace ramelo {

// Everything a control's painting is taken to depend on besides what lies under it.
struct PaintKey {
    QStyle::State state;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QRect rect;
    QPalette palette;
    QFont font;
    QString text;
    qint64 icon = 0;  // the icon's cache key
    QSize iconSize;
    int extra = 0;    // what else the control's painting reads (features, alignment)
    QMargins margins;  // a line edit's text margins
    qreal scale = 1;  // device pixels per pixel
    const QStyle* style = nullptr;
    QString styleSheet;

    bool operator==(const PaintKey&) const = default;

    // The widget's look as its style option, font, scale, style and style sheet have it.
    static PaintKey of(const QStyleOption& option, const QWidget* w);
};

class PaintCache {
  public:
    // Paints `w` from its paint event (which repaints `region`) with draw(painter), a painter
    // set up as the widget's own. A repaint of the whole widget into the window's buffer is
    // drawn onto a copy of what lies under it there, and that painting is kept: the next such
    // repaint with the same key onto the same pixels puts it back as it was. Anything else
    // (a grab, part of the widget) is drawn directly.
    void paint(QWidget* w, const QRegion& region, const PaintKey& key,
               const std::function<void(QStylePainter&)>& draw);
    // The same for a frame, whose painting is taken to reach only its border, `border` pixels
    // wide. When a new painting leaves the inside as it lay under it, and leaves a clear image's
    // inside clear, only the border is compared and put back (most of a frame is its inside,
    // where its children paint); otherwise the whole painting, as paint() keeps it.
    void paintFrame(QWidget* w, const QRegion& region, const PaintKey& key, int border,
                    const std::function<void(QStylePainter&)>& draw);
    // The same for a control that paints itself only through its own paint event, paintOwn():
    // a repaint of the whole widget into the window's buffer that needs a new painting lets it
    // paint there and keeps what it painted.
    void paintOwn(QWidget* w, const QRegion& region, const PaintKey& key,
                  const std::function<void()>& paintOwn);
    // Forgets the painting (for a change the key does not see, such as a style's).
    void clear() { valid_ = false; }

  private:
    static constexpr int kWhole = -1;  // no border: the whole painting is kept
    void paintKept(QWidget* w, const QRegion& region, const PaintKey& key, int border,
                   const std::function<void(QStylePainter&)>& draw);
    // Where `painter` (begun on w) repaints all of w in its window's buffer, at whole pixels:
    // that buffer and the rectangle there; a null buffer otherwise.
    static QRect wholeInBuffer(QPainter& painter, const QWidget* w, const QRegion& region,
                               const QImage*& buffer);
    // Draws w onto `image` with a painter that starts as `like` (the widget's own) does.
    static bool drawOnto(QImage& image, const QPainter& like, QWidget* w,
                         const std::function<void(QStylePainter&)>& draw);
    // The part of painted_ to keep for a frame of that border (device pixels of the painting).
    QRegion frameKept(const QImage& under, const QPainter& like, QWidget* w, int border,
                      const std::function<void(QStylePainter&)>& draw) const;
    // Whether the pixels of `rect` in b are those of rect moved by `at` in a.
    static bool same(const QImage& a, QPoint at, const QImage& b, const QRect& rect);
    // Whether the pixels of `device` in the buffer are those under_ holds, where kept.
    bool sameAsUnder(const QImage& buffer, const QRect& device) const;
    // Puts the kept painting back at `device` when what lies there is what lay under it.
    bool putBack(QPainter& painter, const QImage& buffer, const QRect& device) const;
    // The same, straight into the buffer's 32-bit pixels.
    bool swapIn(uchar* bits, qsizetype stride, const QRect& device) const;
    void drawKept(QPainter& painter) const;
    void keepUnder(QImage under);

    PaintKey key_;
    QImage under_;    // what lay under the kept painting
    QImage painted_;  // under_ with the control painted on it
    QByteArray uniformRow_;  // every row of under_, when they are all one colour
    QRegion kept_;    // what of painted_ is compared and put back (all of it but for a frame)
    bool valid_ = false;
};

// A button painted as Qt's own buttons paint themselves (the one control element drawn from its
// style option), through the cache.
void paintButton(PaintCache& cache, QWidget* w, const QRegion& region,
                 const QStyleOptionButton& option, QStyle::ControlElement element);

}  // namespace ramelo
