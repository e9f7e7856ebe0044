#include "widgets/ImageView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>

#include "widgets/Accessible.h"

namespace ramelo {

namespace {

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

QAccessibleInterface* accessible(const QString& className, QObject* object) {
    if (className == QLatin1String("ramelo::ImageView")) {
        auto* view = static_cast<ImageView*>(object);
        if (view->clickable()) {
            return new AccessibleClickable(view);
        }
        return new AccessiblePicture(view);
    }
    return nullptr;
}

}  // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory(accessible);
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
    update();
}

void ImageView::setImageSource(const QImage* image, QSize logicalSize, double scale) {
    source_ = image;
    logical_ = logicalSize;
    scale_ = scale > 0 ? scale : 1.0;
    // Shown at the next paint of the view, as a change of the image itself is.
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

void ImageView::paintEvent(QPaintEvent*) {
    const QRectF target = targetRect();
    if (target.isEmpty()) {
        return;
    }
    QPainter painter(this);
    // Smoothing only where the picture is scaled: a picture whose pixels fall one to one on
    // the device's pixels is copied as it is, which costs a fraction of a smooth transform.
    const bool exact = oneToOne(target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    if (coveredRect().isEmpty()) {
        painter.drawImage(target, *source_, sourceRect());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
        return;
    }
    if (exact) {
        // An opaque picture replaces what lies under it rather than being blended over it, and
        // is handed over as the opaque format its pixels already are (every alpha 255), read in
        // place: the painter then copies its rows into the window, whose buffer is opaque too,
        // instead of converting every pixel.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target, opaqueView(*source_), sourceRect());
    } else {
        painter.drawImage(target, *source_, sourceRect());
    }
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
