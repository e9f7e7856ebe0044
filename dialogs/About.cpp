#include "dialogs/About.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "dialogs/UiSeam.h"

namespace ramelo {

QString productLine() {
    return QStringLiteral("Ramelo for Windows");
}

QString makerLine() {
    return QStringLiteral("(c) The Ramelo developers");
}

QString aboutText() {
    return QStringLiteral("　　　木を描くソフト Ramelo for Windows　　　\r\n") + makerLine();
}

void showAboutBox(QWidget* parent) {
    ui().information(parent, aboutText());
}

QPixmap emblemPixmap() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Crown: three overlapping green discs.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x99, 0x33));
    p.drawEllipse(QPointF(10.5, 13.0), 7.5, 7.0);
    p.drawEllipse(QPointF(21.5, 13.0), 7.5, 7.0);
    p.setBrush(QColor(0x44, 0xBB, 0x44));
    p.drawEllipse(QPointF(16.0, 9.0), 8.5, 7.5);
    // Trunk and two branches.
    p.setPen(QPen(QColor(0x54, 0x30, 0x0E), 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16.0, 30.0), QPointF(16.0, 16.0));
    p.setPen(QPen(QColor(0x54, 0x30, 0x0E), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16.0, 21.0), QPointF(10.0, 14.0));
    p.drawLine(QPointF(16.0, 19.0), QPointF(22.0, 13.0));
    p.end();
    return QPixmap::fromImage(image);
}

EmblemImage::EmblemImage(QWidget* parent) : QLabel(parent) {
    setPixmap(emblemPixmap());
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void EmblemImage::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void EmblemImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) {
        emit clicked();
    }
}

}  // namespace ramelo
