#include "widgets/Components.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "widgets/Accessible.h"
#include "widgets/WindowBuffer.h"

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

// The pixels of an opaque 32-bit picture seen as Format_RGB32 without a copy: with every alpha
// at 255, premultiplied and straight ARGB32 hold the very bits of RGB32. Any other format is
// returned as it is. The view lives no longer than the picture it reads.
QImage opaqueView(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_ARGB32: {
            QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                         QImage::Format_RGB32);
            view.setDevicePixelRatio(image.devicePixelRatio());
            return view;
        }
        default:
            return image;
    }
}

// A track bar as screen readers see it: a slider with a value they can read and set.
class AccessibleTrackBar : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit AccessibleTrackBar(TrackBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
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

// The picture area as screen readers see it: a graphic with a name and a description.
class AccessiblePicture : public QAccessibleWidget {
  public:
    explicit AccessiblePicture(ImageView* view) : QAccessibleWidget(view, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description) {
            return static_cast<const ImageView*>(widget())->description();
        }
        return QAccessibleWidget::text(t);
    }
};

// A radio button as screen readers see it. Qt's own view of a button that excludes its group by
// name rather than by parent (not auto-exclusive) is a check box.
class AccessibleRadio : public QAccessibleWidget {
  public:
    explicit AccessibleRadio(RadioButton* radio)
        : QAccessibleWidget(radio, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = radio()->text();
            text.remove(QLatin1Char('&'));
        }
        return text;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = radio()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            radio()->animateClick();  // a click, as the reader's request returns
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

  private:
    RadioButton* radio() const { return static_cast<RadioButton*>(widget()); }
};

QAccessibleInterface* panelAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("ramelo::ValueBox")) {
        return new AccessibleReadOnlyText(static_cast<ValueBox*>(object));
    }
    if (className == QLatin1String("ramelo::RadioButton")) {
        return new AccessibleRadio(static_cast<RadioButton*>(object));
    }
    if (className == QLatin1String("ramelo::TrackBar")) {
        return new AccessibleTrackBar(static_cast<TrackBar*>(object));
    }
    if (className == QLatin1String("ramelo::ImageView")) {
        auto* view = static_cast<ImageView*>(object);
        if (view->clickable()) {
            return new AccessibleClickable(view);
        }
        return new AccessiblePicture(view);
    }
    return nullptr;
}

void installPanelAccessibles() {
    static const bool installed = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace

// ---------------------------------------------------------------- TrackBar

TrackBar::TrackBar(QWidget* parent) : QWidget(parent) {
    installPanelAccessibles();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

float TrackBar::pageStep() const {
    return std::max(1.0f, std::round((max_ - min_) / 10.0f));
}

QString TrackBar::valueText() const {
    return valueText_ ? valueText_(value_) : QString::number(std::lround(value_));
}

void TrackBar::setValueByUser(float v) {
    if (dragging_) {
        setValue(v);  // within the drag's own action
        return;
    }
    emit UserActionStarted();
    setValue(v);
    emit UserActionEnded();
}

void TrackBar::keyPressEvent(QKeyEvent* event) {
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
    const QStyleOptionSlider opt = sliderOption(*this, 0.0, false);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const double thumb = handle.width();
    const double left = groove.left() + thumb / 2.0;
    const double span = std::max(1.0, groove.width() - thumb);
    return {left, span, thumb};
}

float TrackBar::valueAtX(double x) const {
    const Track t = track();
    const double fraction = std::clamp((x - t.left) / t.span, 0.0, 1.0);
    return static_cast<float>(min_ + fraction * (static_cast<double>(max_) - min_));
}

double TrackBar::xOfValue(float v) const {
    const Track t = track();
    const double range = static_cast<double>(max_) - min_;
    const double fraction = range > 0 ? (static_cast<double>(v) - min_) / range : 0.0;
    return t.left + fraction * t.span;
}

void TrackBar::paintEvent(QPaintEvent* event) {
    const double range = static_cast<double>(max_) - min_;
    const double fraction = range > 0 ? (static_cast<double>(value_) - min_) / range : 0.0;
    const QStyleOptionSlider option = sliderOption(*this, fraction, dragging_);
    PaintKey key = PaintKey::of(option, this);
    key.extra = option.sliderPosition ^ (static_cast<int>(option.activeSubControls) << 16);
    cache_.paint(this, event->region(), key,
                 [&](QStylePainter& p) { p.drawComplexControl(QStyle::CC_Slider, option); });
}

void TrackBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) cache_.clear();
    QWidget::changeEvent(event);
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

// ---------------------------------------------------------------- RadioButton

RadioButton::RadioButton(const QString& text, const QString& groupName, QWidget* parent)
    : QRadioButton(text, parent), groupName_(groupName) {
    installPanelAccessibles();
    // Exclusion is by group name across the whole window, not by parent.
    setAutoExclusive(false);
    connect(this, &QAbstractButton::toggled, this, [this] {
        emit Change();
        updateTabStops();
    });
}

QList<RadioButton*> RadioButton::group() const {
    QWidget* top = window();
    QList<RadioButton*> members;
    for (RadioButton* b : top->findChildren<RadioButton*>()) {
        if (b->groupName_ == groupName_) {
            members.append(b);
        }
    }
    std::stable_sort(members.begin(), members.end(), [top](RadioButton* a, RadioButton* b) {
        const QPoint pa = a->mapTo(top, QPoint(0, 0));
        const QPoint pb = b->mapTo(top, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return members;
}

void RadioButton::updateTabStops() {
    const QList<RadioButton*> members = group();
    const bool anyChecked =
        std::any_of(members.begin(), members.end(), [](RadioButton* b) { return b->isChecked(); });
    for (RadioButton* b : members) {
        b->setFocusPolicy(!anyChecked || b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void RadioButton::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            QRadioButton::keyPressEvent(event);
            return;
    }
    event->accept();
    const QList<RadioButton*> members = group();
    const qsizetype at = members.indexOf(this);
    if (at < 0 || members.size() < 2) {
        return;
    }
    // As Qt's own radio buttons: the focus moves round the group and checks where it lands.
    RadioButton* next = members[(at + step + members.size()) % members.size()];
    next->setFocus(Qt::OtherFocusReason);
    emit next->UserActionStarted();
    next->setIsChecked(true);
    emit next->UserActionEnded();
}

void RadioButton::setIsChecked(bool checked) {
    if (checked == isChecked()) {
        return;
    }
    if (checked) {
        for (RadioButton* other : window()->findChildren<RadioButton*>()) {
            if (other != this && other->groupName_ == groupName_ && other->isChecked()) {
                other->setChecked(false);  // raises the other's Change first
            }
        }
    }
    setChecked(checked);
}

void RadioButton::nextCheckState() {
    // A click checks the button; clicking a checked button changes nothing.
    emit UserActionStarted();
    if (!isChecked()) {
        setIsChecked(true);
    }
    emit UserActionEnded();
}

void RadioButton::paintEvent(QPaintEvent* event) {
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButton(cache_, this, event->region(), option, QStyle::CE_RadioButton);
}

void RadioButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) cache_.clear();
    QRadioButton::changeEvent(event);
}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    connect(this, &QAbstractButton::toggled, this, [this] { emit Change(); });
}

void CheckBox::paintEvent(QPaintEvent* event) {
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButton(cache_, this, event->region(), option, QStyle::CE_CheckBox);
}

void CheckBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) cache_.clear();
    QCheckBox::changeEvent(event);
}

// ---------------------------------------------------------------- Frame

Frame::Frame(QWidget* parent) : QFrame(parent) {}

// As QFrame paints itself: its frame, drawn by the style from its style option.
void Frame::paintEvent(QPaintEvent* event) {
    QStyleOptionFrame option;
    initStyleOption(&option);
    PaintKey key = PaintKey::of(option, this);
    key.extra = frameStyle() ^ (option.lineWidth << 8) ^ (option.midLineWidth << 20) ^
                (static_cast<int>(option.features) << 28);
    cache_.paintFrame(this, event->region(), key, frameWidth(),
                      [&](QStylePainter& p) { drawFrame(&p); });
}

void Frame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) cache_.clear();
    QFrame::changeEvent(event);
}

// ---------------------------------------------------------------- Caption

Caption::Caption(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// Plain text with nothing around it: no frame, margin, indent, wrapping, buddy or selection.
// A label shows one thing at a time (setting its text clears a pixmap, picture or movie, and
// setting one of those clears the text), so a label with text shows none of them.
bool Caption::plain() const {
    const QString shown = text();
    if (shown.isEmpty()) {
        return false;
    }
    const bool rich = textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText ||
                      (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown));
    return !rich && !wordWrap() && buddy() == nullptr && margin() == 0 && indent() <= 0 &&
           frameWidth() == 0 && focusPolicy() == Qt::NoFocus &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

// What QLabel paints for such a label: its text in its contents, as its style draws item text.
void Caption::paintEvent(QPaintEvent* event) {
    if (!plain()) {
        QLabel::paintEvent(event);
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    PaintKey key = PaintKey::of(option, this);
    key.text = text();
    key.extra = static_cast<int>(alignment()) ^ (static_cast<int>(foregroundRole()) << 16);
    cache_.paint(this, event->region(), key, [&](QStylePainter& p) {
        const Qt::LayoutDirection direction =
            text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment())) |
                          (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight
                                                        : Qt::TextForceRightToLeft);
        style()->drawItemText(&p, contentsRect(), flags, option.palette, isEnabled(), text(),
                              foregroundRole());
    });
}

void Caption::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) cache_.clear();
    QLabel::changeEvent(event);
}

// ---------------------------------------------------------------- ValueBox

ValueBox::ValueBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    installPanelAccessibles();
}

void ValueBox::fitText(const QString& widest) {
    // QLineEdit keeps two pixels either side of the text and one for the cursor, and scrolls
    // a text that does not fit, cutting off its first digits. The box takes room from those
    // margins and then from its frame; only where that is not enough does its font shrink.
    constexpr int kInnerMargin = 2;
    setTextMargins(0, 0, 0, 0);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).width();
    const int frame = std::max(0, (width() - contents) / 2);
    const int spare = 2 * kInnerMargin + 2 * frame;
    QFont f = font();
    for (;;) {
        const int need = QFontMetrics(f).horizontalAdvance(widest) + 2;
        const int give = std::max(0, need - (contents - 2 * kInnerMargin));
        if (give <= spare || f.pixelSize() <= 6) {
            const int g = std::min(give, spare);
            setFont(f);
            setTextMargins(-(g + 1) / 2, 0, -(g / 2), 0);
            return;
        }
        f.setPixelSize(f.pixelSize() - 1);
    }
}

void ValueBox::paintEvent(QPaintEvent* event) {
    if (hasFocus() || hasSelectedText()) {
        cache_.clear();
        QLineEdit::paintEvent(event);
        return;
    }
    QStyleOptionFrame option;
    initStyleOption(&option);
    PaintKey key = PaintKey::of(option, this);
    // What the box shows: its text, or the placeholder when that is empty.
    key.text = displayText() + QChar(0) + placeholderText();
    key.extra = static_cast<int>(static_cast<uint32_t>(alignment()) ^
                                 (static_cast<uint32_t>(option.lineWidth) << 10) ^
                                 (static_cast<uint32_t>(cursorPosition()) << 16));
    key.margins = textMargins();
    cache_.paintOwn(this, event->region(), key, [&] { QLineEdit::paintEvent(event); });
}

void ValueBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) cache_.clear();
    QLineEdit::changeEvent(event);
}

// ---------------------------------------------------------------- ImageView

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    installPanelAccessibles();
}

void ImageView::setClickable(bool clickable) {
    clickable_ = clickable;
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (clickable_ && !event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImageView::setOwnImage(const QImage& image) {
    own_ = image;
    source_ = &own_;
    changedWholly_ = true;
    update();
}

void ImageView::setImageSource(const QImage* image, QSize logicalSize, double scale) {
    const double newScale = scale > 0 ? scale : 1.0;
    if (image != source_ || logicalSize != logical_ || newScale != scale_) {
        changedWholly_ = true;
    }
    source_ = image;
    logical_ = logicalSize;
    scale_ = newScale;
    // Shown at the next paint of the view, as a change of the image itself is.
}

void ImageView::imageChanged(const QRegion& area) {
    changed_ += area;
}

void ImageView::imageChangedWholly() {
    changedWholly_ = true;
    changed_ = QRegion();
}

QSizeF ImageView::logicalSize() const {
    if (logical_.isEmpty()) {
        return source_ ? QSizeF(source_->size()) : QSizeF();
    }
    return QSizeF(logical_);
}

QRectF ImageView::sourceRect() const {
    const QSizeF logical = logicalSize();
    return {0, 0, logical.width() * scale_, logical.height() * scale_};
}

QRectF ImageView::targetRect() const {
    if (!source_ || source_->isNull() || width() <= 0 || height() <= 0) {
        return {};
    }
    const QSizeF logical = logicalSize();
    const double iw = logical.width();
    const double ih = logical.height();
    if (iw <= 0 || ih <= 0) {
        return {};
    }
    const bool ownSize =
        std::abs(width() - iw) <= kOwnSizeSlack && std::abs(height() - ih) <= kOwnSizeSlack;
    const double factor = ownSize ? 1.0 : std::min(width() / iw, height() / ih);
    const double w = iw * factor;
    const double h = ih * factor;
    if (factor == 1.0) {
        // Shown at its own size: at whole pixels (halves rounded up, where the painter puts
        // it), so that the part it covers is known to the pixel.
        return {std::floor((width() - w) / 2.0 + 0.5), std::floor((height() - h) / 2.0 + 0.5), w,
                h};
    }
    return {(width() - w) / 2.0, (height() - h) / 2.0, w, h};
}

bool ImageView::oneToOne(const QRectF& target) const {
    const QRectF source = sourceRect();
    const double ratio = devicePixelRatio();
    return target.width() * ratio == source.width() && target.height() * ratio == source.height() &&
           target.x() * ratio == std::round(target.x() * ratio) &&
           target.y() * ratio == std::round(target.y() * ratio);
}

QRect ImageView::coveredRect() const {
    const QRectF target = targetRect();
    if (!opaqueImage_ || target.isEmpty() || !QRectF(rect()).contains(target)) {
        // Nothing, or a picture a few pixels larger than the view, cut at its edges.
        return {};
    }
    if (oneToOne(target)) {
        return target == QRectF(target.toRect()) ? target.toRect() : QRect();
    }
    if (devicePixelRatio() != 1.0) {
        return {};
    }
    // Scaled, on a screen whose pixels are the widget's: the painter fills the pixels from the
    // rounded left and top edges of the target up to its rounded right and bottom edges, each
    // with a smoothed sample of the opaque picture.
    const int left = qRound(target.left());
    const int top = qRound(target.top());
    return {left, top, qRound(target.right()) - left, qRound(target.bottom()) - top};
}

void ImageView::paintEvent(QPaintEvent* event) {
    const QRectF target = targetRect();
    if (target.isEmpty()) {
        return;
    }
    QPainter painter(this);
    // Smoothing only where the picture is scaled: a picture whose pixels fall one to one on
    // the device's pixels is copied as it is, which costs a fraction of a smooth transform.
    const bool exact = oneToOne(target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    const QRect covered = coveredRect();
    if (covered.isEmpty()) {
        painter.drawImage(target, *source_, sourceRect());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
        return;
    }
    const bool known = holdsShown(painter, event->region(), covered);
    if (exact) {
        // An opaque picture replaces what lies under it rather than being blended over it, and
        // is handed over as the opaque format its pixels already are (every alpha 255), read in
        // place: the painter then copies its rows into the window, whose buffer is opaque too,
        // instead of converting every pixel. Where the buffer still holds the picture shown
        // last, only what changed since is copied.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QImage view = opaqueView(*source_);
        const QRegion parts = changed_ & sourceRect().toRect();
        if (!known) {
            painter.drawImage(target, view, sourceRect());
        } else if (!copyRows(painter, view, parts)) {
            const double ratio = devicePixelRatio();
            for (const QRect& part : parts) {
                painter.drawImage(QRectF(target.x() + part.x() / ratio, target.y() + part.y() / ratio,
                                         part.width() / ratio, part.height() / ratio),
                                  view, QRectF(part));
            }
        }
    } else {
        // Scaled and smoothed: a pixel's sample reaches a pixel of the picture either side, so
        // a change repaints its rows one picture pixel beyond it and more. Each row is painted
        // from the picture's left edge on, where the painter starts its steps through the
        // picture, so that every pixel gets the value a paint of the whole picture gives it.
        if (known) {
            const double k = target.width() / sourceRect().width();
            QRegion rows;
            for (const QRect& part : changed_) {
                const int y0 = static_cast<int>(std::floor(target.top() + (part.top() - 2) * k));
                const int y1 =
                    static_cast<int>(std::ceil(target.top() + (part.bottom() + 3) * k));
                const int x1 =
                    static_cast<int>(std::ceil(target.left() + (part.right() + 3) * k));
                rows += QRect(covered.left(), y0, x1 - covered.left(), y1 - y0) & covered;
            }
            painter.setClipRegion(rows);
        }
        painter.drawImage(target, *source_, sourceRect());
    }
    noteShown(painter, event->region(), covered);
}

bool ImageView::copyRows(QPainter& painter, const QImage& view, const QRegion& parts) const {
    // What the painter does with an opaque 32-bit picture on a buffer of 32-bit pixels, the
    // picture's device pixels falling one to one on the buffer's at shown_.device: it copies
    // the rows. Done here straight into the buffer, where the painter may paint all of the
    // picture (its system clip holds it) and nothing else holds the buffer's pixels.
    const QImage* buffer = windowBuffer(painter, this);
    if (!buffer || view.format() != QImage::Format_RGB32 ||
        (buffer->format() != QImage::Format_RGB32 &&
         buffer->format() != QImage::Format_ARGB32_Premultiplied) ||
        !view.rect().contains(parts.boundingRect())) {
        return false;
    }
    uchar* bits = writablePixels(painter, *buffer, shown_.device);
    if (!bits) {
        return false;
    }
    const qsizetype stride = buffer->bytesPerLine();
    for (const QRect& part : parts) {
        const size_t bytes = static_cast<size_t>(part.width()) * 4;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            std::memcpy(bits + (shown_.device.y() + y) * stride + (shown_.device.x() + part.x()) * 4,
                        view.constScanLine(y) + part.x() * 4, bytes);
        }
    }
    return true;
}

bool ImageView::holdsShown(QPainter& painter, const QRegion& painted, const QRect& covered) const {
    // Only a paint of the whole picture into the window's buffer, as the last whole showing
    // left it, at a whole device pixel ratio.
    const double ratio = devicePixelRatio();
    if (changedWholly_ || !shown_.valid || ratio != std::round(ratio) ||
        !(QRegion(covered) - painted).isEmpty()) {
        return false;
    }
    const QImage* buffer = windowBuffer(painter, this);
    if (!buffer || (buffer->cacheKey() >> 32) != shown_.buffer ||
        buffer->size() != shown_.bufferSize || deviceRect(painter, covered) != shown_.device) {
        return false;
    }
    for (int i = 0; i < Shown::kProbes; ++i) {
        if (buffer->pixel(shown_.probes[i]) != shown_.values[i]) {
            return false;
        }
    }
    return true;
}

void ImageView::noteShown(QPainter& painter, const QRegion& painted, const QRect& covered) {
    const QImage* buffer = windowBuffer(painter, this);
    if (!buffer) {
        return;  // a grab: the window's buffer is as it was
    }
    const QRect device = deviceRect(painter, covered);
    if (!(QRegion(covered) - painted).isEmpty() || device.isEmpty() ||
        !buffer->rect().contains(device)) {
        // Part of the picture, or not at whole pixels: no longer known to be whole there.
        shown_.valid = false;
        return;
    }
    shown_.valid = true;
    shown_.buffer = buffer->cacheKey() >> 32;
    shown_.bufferSize = buffer->size();
    shown_.device = device;
    const int xs[3] = {device.left(), device.center().x(), device.right()};
    const int ys[3] = {device.top(), device.center().y(), device.bottom()};
    for (int i = 0; i < Shown::kProbes; ++i) {
        shown_.probes[i] = QPoint(xs[i % 3], ys[i / 3]);
        shown_.values[i] = buffer->pixel(shown_.probes[i]);
    }
    changed_ = QRegion();
    changedWholly_ = false;
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position();
    event->setAccepted(pressed_);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        pressed_ = false;  // a drag, not a click
        emit dragStarted();
    }
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) {
        emit clicked();
    }
}

}  // namespace ramelo
