#pragma once

#include <QWidget>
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
class TrackBar : public KeptPainting<QWidget> {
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
};

}  // namespace ramelo
