#include "dialogs/CornerButton.h"

#include <QEvent>
#include <QPaintEvent>
#include <QStyleOptionButton>

namespace ramelo {

CornerButton::CornerButton(const QString& text, int radius, QWidget* parent)
    : QPushButton(text, parent), radius_(radius) {
    // A style sheet only rounds a button that also draws its own border and background.
    setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: %1px;"
                       " background: palette(button); color: palette(button-text); }"
                       "QPushButton:hover { background: palette(light); }"
                       "QPushButton:pressed { background: palette(midlight); }"
                       "QPushButton:focus { border-color: palette(highlight); }")
            .arg(radius));
}

// As QPushButton paints itself, through the cache.
void CornerButton::paintEvent(QPaintEvent* event) {
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButton(cache_, this, event->region(), option, QStyle::CE_PushButton);
}

void CornerButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) cache_.clear();
    QPushButton::changeEvent(event);
}

}  // namespace ramelo
