#include "widgets/ValueBox.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cstdint>

#include "widgets/Accessible.h"

namespace ramelo {

ValueBox::ValueBox(const QString& text, QWidget* parent) : KeptPainting(text, parent) {
    installAccessible<ValueBox, AccessibleReadOnlyText>();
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
    cache_.paintOwn(this, key, [&] { QLineEdit::paintEvent(event); });
}

}  // namespace ramelo
