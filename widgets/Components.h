#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegion>
#include <QWidget>
#include <array>
#include <functional>

#include "widgets/PaintCache.h"

namespace ramelo {

// A horizontal track bar with a continuous single-precision value. A value assigned by the
// program is clamped into [Min, Max]; dragging the thumb gives values with fractions.
// Change is emitted only when the value really changes. It takes the focus by Tab or a click:
// the arrow keys move it by one, Page Up and Page Down by a tenth of its range, Home and End to
// its bounds, each key press bracketed as one user action. It leaves the mouse wheel to its
// parent, except while its thumb is being dragged. Screen readers see a slider whose value they
// can read and set.
class TrackBar : public QWidget {
    Q_OBJECT
  public:
    explicit TrackBar(QWidget* parent = nullptr);

    float Min() const { return min_; }
    float Max() const { return max_; }
    float Value() const { return value_; }
    // Sets both bounds, then clamps the value into them (emitting Change if that moves it).
    void setRange(float min, float max);
    void setValue(float v);
    bool isDragging() const { return dragging_; }

    // The value a thumb centred at widget x stands for (used by the mouse and by tests).
    float valueAtX(double x) const;
    // The widget x at which the thumb's centre stands for the value.
    double xOfValue(float v) const;

    // The steps of the keys: an arrow key, and Page Up or Page Down.
    float singleStep() const { return 1.0f; }
    float pageStep() const;
    // The value as a screen reader reads it (by default the rounded value).
    QString valueText() const;
    void setValueText(std::function<QString(float)> text) { valueText_ = std::move(text); }
    // Sets the value as the user does with a key: one user action.
    void setValueByUser(float v);

  signals:
    void Change();
    // Bracket a drag of the thumb, press to release (the Change signals it raises in between).
    void UserActionStarted();
    void UserActionEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override { return {126, 19}; }

  private:
    struct Track {
        double left;   // x of the thumb's centre at Min
        double span;   // pixels from Min to Max
        double thumb;  // thumb length
    };
    Track track() const;

    float min_ = 0;
    float max_ = 10;
    float value_ = 0;
    bool dragging_ = false;
    double grabOffset_ = 0;  // press x minus the thumb's centre
    std::function<QString(float)> valueText_;
    PaintCache cache_;
};

// A radio button excluding the other buttons of the same group name in the same window.
// When it becomes checked (click or program), the checked button of its group is unchecked
// first and raises its Change; then this one raises its Change. Assigning the current state
// raises nothing; clicking a checked button changes nothing. From the keyboard a group is one
// stop of the Tab chain (its checked button, or each button while none is checked), and the
// arrow keys move the check through the group, each move one user action.
class RadioButton : public QRadioButton {
    Q_OBJECT
  public:
    RadioButton(const QString& text, const QString& groupName, QWidget* parent);

    QString GroupName() const { return groupName_; }
    bool IsChecked() const { return isChecked(); }
    void setIsChecked(bool checked);
    // The buttons of the same group name in the same window, in reading order.
    QList<RadioButton*> group() const;

  signals:
    void Change();
    // Bracket a click (or key press) on the button, with both Change signals it may raise.
    void UserActionStarted();
    void UserActionEnded();

  protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Only the checked button of a group takes the focus by Tab (each while none is checked).
    void updateTabStops();

    QString groupName_;
    PaintCache cache_;
};

// A check box whose Change is raised each time IsChecked changes, by a click or the program.
class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    CheckBox(const QString& text, QWidget* parent);
    bool IsChecked() const { return isChecked(); }
    void setIsChecked(bool checked) { setChecked(checked); }

  signals:
    void Change();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    PaintCache cache_;
};

// A box that shows a value, kept as an image between changes while it shows no selection and
// has no focus (then it paints as QLineEdit).
class ValueBox : public QLineEdit {
    Q_OBJECT
  public:
    ValueBox(const QString& text, QWidget* parent);

    // Makes room for `widest`, the widest text the box will show, so that every text is shown
    // whole rather than scrolled. For the box's size and font as they are now.
    void fitText(const QString& widest);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    PaintCache cache_;
};

// A frame (a panel of the window) that keeps the painting of its border between changes.
class Frame : public QFrame {
    Q_OBJECT
  public:
    explicit Frame(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    PaintCache cache_;
};

// A caption: a label of plain text, painted as QLabel paints it, kept as an image between
// changes. Set to anything else a label can show, it paints as QLabel.
class Caption : public QLabel {
    Q_OBJECT
  public:
    Caption(const QString& text, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool plain() const;
    PaintCache cache_;
};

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
    // The image now differs from the one it replaced at most within `area` (image pixels), or
    // anywhere. A paint that shows the whole of an opaque image at its own size in the window's
    // buffer, which still holds the image shown there last, copies only what changed since.
    void imageChanged(const QRegion& area);
    void imageChangedWholly();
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

    // What the window's buffer holds of the image: the image as it was last shown whole, at
    // `device`, unless something else has written there since (the probes tell, or another
    // buffer).
    struct Shown {
        static constexpr int kProbes = 9;
        bool valid = false;
        qint64 buffer = 0;  // the buffer's serial number
        QSize bufferSize;
        QRect device;  // where the image lies in the buffer
        std::array<QPoint, kProbes> probes{};
        std::array<QRgb, kProbes> values{};
    };
    // Whether this paint shows the whole picture (`covered`) in the window's buffer, which
    // still holds the picture as it was last shown whole there: then only what changed since
    // needs painting.
    bool holdsShown(QPainter& painter, const QRegion& painted, const QRect& covered) const;
    void noteShown(QPainter& painter, const QRegion& painted, const QRect& covered);
    // Copies the parts (picture pixels) of an opaque picture shown one to one straight into
    // the window's buffer, which holds the picture shown there last; false where it cannot.
    bool copyRows(QPainter& painter, const QImage& view, const QRegion& parts) const;

    QImage own_;
    bool clickable_ = false;
    std::function<QString()> describe_;
    const QImage* source_ = nullptr;
    QSize logical_;
    double scale_ = 1.0;
    bool pressed_ = false;
    QPointF pressedAt_;
    bool opaqueImage_ = false;
    QRegion changed_;  // since the image was last shown whole
    bool changedWholly_ = true;
    Shown shown_;
};

}  // namespace ramelo
