/*
 * Passes Qt's toggled signal on as Change, without its argument, and paints the box through the
 * cache from its current style option.
 */
#include "widgets/CheckBox.h"

#include <QStyleOptionButton>

namespace ramelo {

CheckBox::CheckBox(const QString& text, QWidget* parent) : KeptPainting(text, parent) {
    connect(this, &QAbstractButton::toggled, this, [this] { emit Change(); });
}

void CheckBox::paintEvent(QPaintEvent*) {
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButton(cache_, this, option, QStyle::CE_CheckBox);
}

}  // namespace ramelo
