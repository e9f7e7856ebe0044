#include "widgets/Caption.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextDocument>

namespace ramelo {

Caption::Caption(const QString& text, QWidget* parent) : KeptPainting(text, parent) {}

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
    cache_.paint(this, key, [&](QStylePainter& p) {
        const Qt::LayoutDirection direction =
            text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags =
            static_cast<int>(QStyle::visualAlignment(direction, alignment())) |
            (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        style()->drawItemText(&p, contentsRect(), flags, option.palette, isEnabled(), text(),
                              foregroundRole());
    });
}

}  // namespace ramelo
