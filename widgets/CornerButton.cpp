#include "widgets/CornerButton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>

namespace ramelo {

PushButton::PushButton(const QString& text, QWidget* parent) : KeptPainting(text, parent) {}

void PushButton::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press the focused button, in a dialog or not (Space as QPushButton does).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    }
    QPushButton::keyPressEvent(event);
}

// As QPushButton paints itself, through the cache.
void PushButton::paintEvent(QPaintEvent*) {
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButton(cache_, this, option, QStyle::CE_PushButton);
}

CornerButton::CornerButton(const QString& text, int radius, QWidget* parent)
    : PushButton(text, parent), radius_(radius) {
    // A style sheet only rounds a button that also draws its own border and background.
    setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: %1px;"
                       " background: palette(button); color: palette(button-text); }"
                       "QPushButton:hover { background: palette(light); }"
                       "QPushButton:pressed { background: palette(midlight); }"
                       "QPushButton:focus { border-color: palette(highlight); }")
            .arg(radius));
}

}  // namespace ramelo
