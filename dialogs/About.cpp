/*
 * Supplies the about texts and renders the emblem from one SVG resource at each size asked for.
 * EmblemImage makes that picture act like a button: it takes focus, draws the focus frame and
 * emits clicked(). A mouse click spans two handlers that share pressed_, set on the press and
 * cleared on the release.
 */
#include "dialogs/About.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QSvgRenderer>

#include "dialogs/NameField.h"
#include "dialogs/UiSeam.h"

namespace ramelo {

QString productLine() {
    return QStringLiteral("Ramelo for Windows");
}

QString makerLine() {
    return QCoreApplication::translate("About", "(c) The Ramelo developers");
}

QString programVersion() {
    return QStringLiteral(RAMELO_VERSION);
}

QString aboutText() {
    return QCoreApplication::translate("About", "　　　木を描くソフト Ramelo for Windows　　　") +
           QStringLiteral("\r\n") + makerLine() +
           QCoreApplication::translate("About", " – version %1").arg(programVersion());
}

void showAboutBox(QWidget* parent) {
    ui().information(parent, aboutText());
}

QImage emblemImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without this fill garbage would show around the
    // drawing.
    image.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/ramelo/emblem.svg"));
    QPainter p(&image);
    svg.render(&p);
    return image;
}

QPixmap emblemPixmap() {
    return QPixmap::fromImage(emblemImage(32));
}

QIcon emblemIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(emblemImage(side)));
    }
    return icon;
}

EmblemImage::EmblemImage(QWidget* parent) : QLabel(parent) {
    installDialogAccessibles();
    setPixmap(emblemPixmap());
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
}

void EmblemImage::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A held key clicks once; its auto-repeats go on to QLabel.
    if (!event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void EmblemImage::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter p(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void EmblemImage::mousePressEvent(QMouseEvent* event) {
    // Assigned on every press, so another button cancels a pending click: left down, right down,
    // left up emits nothing.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void EmblemImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared before the signal, because a slot may open a modal box and run further events before
    // it returns.
    pressed_ = false;
    event->accept();
    if (click) {
        emit clicked();
    }
}

}  // namespace ramelo
