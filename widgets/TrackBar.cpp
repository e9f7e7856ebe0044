/*
 * Turns mouse, key and screen reader input into a clamped float value and paints it as a slider in
 * the widget's style. Input ends in setValue, which stores the value before it tells screen
 * readers and emits Change; setRange clamps for itself. The mouse code converts between pixels and
 * values through track(), which asks the style for the geometry. dragging_ joins the handlers: a
 * press opens one user action, release or hiding closes it, and values set by key or screen reader
 * in between count as part of it.
 */
#include "widgets/TrackBar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "widgets/Accessible.h"

namespace ramelo {

namespace {

// The style draws the slider from integer positions; this many steps give a smooth thumb.
constexpr int kStyleSteps = 10000;

QStyleOptionSlider sliderOption(const QWidget& w, double fraction, bool down) {
    QStyleOptionSlider opt;
    opt.initFrom(&w);
    opt.orientation = Qt::Horizontal;
    opt.minimum = 0;
    opt.maximum = kStyleSteps;
    // A fraction of 0.25 becomes position 2500; the clamp keeps the position within the minimum
    // and maximum set above.
    opt.sliderPosition =
        static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kStyleSteps));
    opt.sliderValue = opt.sliderPosition;
    opt.tickPosition = QSlider::NoTicks;
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (down) {
        opt.activeSubControls = QStyle::SC_SliderHandle;
        opt.state |= QStyle::State_Sunken;
    }
    return opt;
}

// A track bar as screen readers see it: a slider with a value they can read and set.
class AccessibleTrackBar : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit AccessibleTrackBar(TrackBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is a second base at its own address, so the cast has to come before
        // the pointer turns into void*.
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return bar()->valueText();
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return bar()->Value(); }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const float v = value.toFloat(&ok);
        // A value that does not convert to a float is dropped without opening a user action.
        if (ok) {
            bar()->setValueByUser(v);
        }
    }
    QVariant maximumValue() const override { return bar()->Max(); }
    QVariant minimumValue() const override { return bar()->Min(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

  private:
    TrackBar* bar() const { return static_cast<TrackBar*>(widget()); }
};

}  // namespace

TrackBar::TrackBar(QWidget* parent) : KeptPainting(parent) {
    installAccessible<TrackBar, AccessibleTrackBar>();
    setFocusPolicy(Qt::StrongFocus);
    // Hover makes Qt repaint the bar as the pointer enters and leaves, so the style can show it.
    setAttribute(Qt::WA_Hover);
}

float TrackBar::pageStep() const {
    // A range of 0 to 255 gives 26; 0 to 4 would round to 0, so the step is held at 1.
    return std::max(1.0f, std::round((max_ - min_) / 10.0f));
}

QString TrackBar::valueText() const {
    return valueText_ ? valueText_(value_) : QString::number(std::lround(value_));
}

void TrackBar::setValueByUser(float v) {
    // The bracket signals must not nest, so during a drag only the value is set. Otherwise they
    // are emitted even when the value stays as it was.
    if (dragging_) {
        setValue(v);  // within the drag's own action
        return;
    }
    emit UserActionStarted();
    setValue(v);
    emit UserActionEnded();
}

void TrackBar::keyPressEvent(QKeyEvent* event) {
    // Steps start from the nearest whole number: Right takes 3.4 to 4 and 3.6 to 5. A target
    // beyond a bound is clamped later by setValue.
    const float at = std::round(value_);
    float target;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            target = at - singleStep();
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            target = at + singleStep();
            break;
        case Qt::Key_PageUp:
            target = at + pageStep();
            break;
        case Qt::Key_PageDown:
            target = at - pageStep();
            break;
        case Qt::Key_Home:
            target = min_;
            break;
        case Qt::Key_End:
            target = max_;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
    setValueByUser(target);
}

void TrackBar::setRange(float min, float max) {
    min_ = min;
    // std::clamp needs ordered bounds, so a max below min is raised to it: setRange(5, 3) gives 5
    // to 5.
    max_ = std::max(min, max);
    const float clamped = std::clamp(value_, min_, max_);
    if (clamped != value_) {
        value_ = clamped;
        update();
        emit Change();
    }
}

void TrackBar::setValue(float v) {
    // NaN has no place on the bar: it stands for the lower bound.
    const float clamped = std::isnan(v) ? min_ : std::clamp(v, min_, max_);
    // Compared after clamping, so assigning 12 to a bar already at its maximum of 10 emits
    // nothing.
    if (clamped == value_) {
        return;
    }
    value_ = clamped;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, value_);
        QAccessible::updateAccessibility(&changed);
    }
    emit Change();
}

TrackBar::Track TrackBar::track() const {
    // Only the thumb's width is used, not its place, so any fraction would do here.
    const QStyleOptionSlider opt = sliderOption(*this, 0.0, false);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const double thumb = handle.width();
    const double left = groove.left() + thumb / 2.0;
    // The centre travels the groove less one thumb: a groove 126 wide from 0 with a thumb of 11
    // gives left 5.5 and span 115. The minimum of 1 keeps valueAtX from dividing by zero.
    const double span = std::max(1.0, groove.width() - thumb);
    return {left, span, thumb};
}

float TrackBar::valueAtX(double x) const {
    const Track t = track();
    // With left 5.5, span 115 and a range of 0 to 10, x 63 gives 0.5 and so 5; an x past either
    // end gives that bound.
    const double fraction = std::clamp((x - t.left) / t.span, 0.0, 1.0);
    return static_cast<float>(min_ + fraction * (static_cast<double>(max_) - min_));
}

double TrackBar::xOfValue(float v) const {
    const Track t = track();
    const double range = static_cast<double>(max_) - min_;
    // An empty range has no fraction to compute, so the thumb rests at the left end.
    const double fraction = range > 0 ? (static_cast<double>(v) - min_) / range : 0.0;
    return t.left + fraction * t.span;
}

void TrackBar::paintEvent(QPaintEvent*) {
    const double range = static_cast<double>(max_) - min_;
    const double fraction = range > 0 ? (static_cast<double>(value_) - min_) / range : 0.0;
    const QStyleOptionSlider option = sliderOption(*this, fraction, dragging_);
    PaintKey key = PaintKey::of(option, this);
    // The position is at most 10000 and fits below bit 16, so the pressed thumb's bits above it
    // cannot mix with it. Values that round to the same position share one kept image.
    key.extra = option.sliderPosition ^ (static_cast<int>(option.activeSubControls) << 16);
    cache_.paint(this, key,
                 [&](QStylePainter& p) { p.drawComplexControl(QStyle::CC_Slider, option); });
}

void TrackBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const double x = event->position().x();
    const double centre = xOfValue(value_);
    // A press on the thumb keeps the grip; a press beside it moves the thumb there first.
    grabOffset_ = std::abs(x - centre) <= track().thumb / 2.0 ? x - centre : 0.0;
    if (!dragging_) {
        dragging_ = true;
        emit UserActionStarted();
    }
    setValue(valueAtX(x - grabOffset_));
    // The thumb must be redrawn as pressed even when setValue changed nothing and so asked for no
    // repaint.
    update();
}

void TrackBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    setValue(valueAtX(event->position().x() - grabOffset_));
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        // Cleared before the signal, so a slot that asks isDragging() already sees the drag as
        // over.
        dragging_ = false;
        update();
        emit UserActionEnded();
        return;
    }
    event->ignore();
}

void TrackBar::hideEvent(QHideEvent*) {
    // A bar hidden while its thumb is held gets no release: the drag ends here.
    if (dragging_) {
        dragging_ = false;
        emit UserActionEnded();
    }
}

void TrackBar::wheelEvent(QWheelEvent* event) {
    // While the thumb is held the bar keeps the wheel to itself and does nothing with it;
    // otherwise the wheel goes on to the window.
    if (dragging_) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace ramelo
