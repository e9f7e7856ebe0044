#include "dialogs/CornerButton.h"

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

}  // namespace ramelo
