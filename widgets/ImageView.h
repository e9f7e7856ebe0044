#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>

namespace ramelo {

// Shows an image scaled by one factor on both axes to the largest size that fits the widget's
// bounds, centred, smoothly. The image is either its own or one that lives elsewhere (the
// picture bitmap); a change of that image shows at the next paint. Clicked on a left click.
// A clickable view (the emblem) takes the focus by Tab and is clicked with Space or Return too;
// screen readers see it as a button, and any other view as a picture.
class ImageView : public QWidget {
    Q_OBJECT
  public:
    explicit ImageView(QWidget* parent);

    void setClickable(bool clickable);
    bool clickable() const { return clickable_; }
    // What a screen reader reads as the description (asked for when it is read).
    void setDescription(std::function<QString()> describe) { describe_ = std::move(describe); }
    QString description() const { return describe_ ? describe_() : accessibleDescription(); }

    // An image within this many pixels of the view's size, on either axis, is shown at its own
    // size, centred on whole pixels, rather than resampled by a factor a hair from 1; a larger
    // difference scales it by one factor to the largest size that fits, centred.
    static constexpr int kOwnSizeSlack = 4;

    void setOwnImage(const QImage& image);
    // An image that stands for a picture of `logicalSize` drawn `scale` times larger (a high
    // density screen's picture); an empty size: the image's own. Shown at the next paint.
    void setImageSource(const QImage* image, QSize logicalSize = {}, double scale = 1.0);
    const QImage* image() const { return source_; }

    // Where the image is drawn for the current widget size (empty when there is nothing).
    QRectF targetRect() const;

    // Whether every pixel of the image is opaque (no pixel shows what lies under it).
    void setOpaqueImage(bool opaque) { opaqueImage_ = opaque; }
    // The part of the widget that an opaque image covers wholly: its target when shown at its
    // own size on whole device pixels, or the pixels the painter fills with it when scaled on a
    // screen of a device pixel ratio of 1; empty otherwise.
    QRect coveredRect() const;
    // The part of the widget that its painting can reach: the pixels its target touches.
    QRect paintedRect() const { return targetRect().toAlignedRect(); }

  signals:
    void clicked();
    // The left button was pressed on the view and the pointer then moved the drag distance.
    void dragStarted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The logical size of the image and the part of it that holds it.
    QSizeF logicalSize() const;
    QRectF sourceRect() const;
    // The image's pixels fall one to one on the device's pixels at `target`.
    bool oneToOne(const QRectF& target) const;

    QImage own_;
    bool clickable_ = false;
    std::function<QString()> describe_;
    const QImage* source_ = nullptr;
    QSize logical_;
    double scale_ = 1.0;
    bool pressed_ = false;
    QPointF pressedAt_;
    bool opaqueImage_ = false;
};

}  // namespace ramelo
