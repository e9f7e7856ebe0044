#pragma once
// A control's last painting kept as an image and drawn again with QPainter while neither what
// decides its look nor the colour it lies on has changed. Text costs tens of microseconds a
// control to paint (shaping, and fallback fonts for the Japanese captions), drawing a kept image
// a few, and a repaint of the whole window paints some thirty captioned controls.

#include <QEvent>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStyle>
#include <functional>
#include <optional>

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
    int extra = 0;     // what else the control's painting reads (features, alignment)
    QMargins margins;  // a line edit's text margins
    qreal scale = 1;   // device pixels per pixel
    const QStyle* style = nullptr;
    QString styleSheet;

    bool operator==(const PaintKey&) const = default;

    // The widget's look as its style option, font, scale, style and style sheet have it.
    static PaintKey of(const QStyleOption& option, const QWidget* w);
};

class PaintCache {
  public:
    // Paints `w` from its paint event with draw(painter), a painter set up as the widget's own.
    // Where all that lies under w is one known colour (colourUnder), the painting is made on an
    // image of that colour, kept, and drawn; the next paint with the same key on the same colour
    // draws the kept image. Anywhere else w is painted directly.
    void paint(QWidget* w, const PaintKey& key, const std::function<void(QStylePainter&)>& draw);
    // The same for a control that paints itself only through its own paint event, paintOwn():
    // a paint that needs a new painting paints directly, and the painting is kept once that
    // paint is done by rendering w onto the image, which runs its paint event again.
    void paintOwn(QWidget* w, const PaintKey& key, const std::function<void()>& paintOwn);
    // Forgets the painting (for a change the key does not see, such as a style's).
    void clear() { valid_ = false; }

    // The one opaque colour that lies under all of w when it paints: that of the nearest
    // ancestor that fills its background (a window, or a widget that fills itself), seen only
    // through the panel's frames (`Frame`, which paints its border alone) with w inside their
    // border and through labels that show nothing, with nothing painted beneath w by a sibling
    // of w or of those ancestors, no style sheet that could paint there, and w's window colour
    // (what a grab of w alone lies on) the same colour. None when that is not known.
    static std::optional<QRgb> colourUnder(const QWidget* w);

  private:
    // The image a new painting is made on: w's size in device pixels, filled with `under`.
    static QImage blank(const QWidget* w, QRgb under);
    bool holds(const PaintKey& key, QRgb under) const {
        return valid_ && key == key_ && under == under_;
    }
    void keep(const PaintKey& key, QRgb under, QImage painted);
    void renderKept(QWidget* w);

    PaintKey key_;
    QRgb under_ = 0;
    QImage painted_;  // the control painted on its colour
    bool valid_ = false;
    bool rendering_ = false;  // within renderKept's render of the widget
    bool renderPending_ = false;
    std::optional<PaintKey> rendered_;  // the key under which renderKept's render painted
};

// A button painted as Qt's own buttons paint themselves (the one control element drawn from its
// style option), through the cache.
void paintButton(PaintCache& cache, QWidget* w, const QStyleOptionButton& option,
                 QStyle::ControlElement element);

// A control of Qt's class `Base` that paints through `cache_`, which it forgets on a change of
// style (the key sees the style object, not a change within it).
template <class Base>
class KeptPainting : public Base {
  public:
    using Base::Base;

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::StyleChange) cache_.clear();
        Base::changeEvent(event);
    }

    PaintCache cache_;
};

}  // namespace ramelo
