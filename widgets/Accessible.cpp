/*
 * Gives screen readers a press action on clickable widgets and a read-only text view of line
 * edits. Qt reaches these classes through factories, which installAccessibleFactory registers; the
 * text view then answers each query from what the field displays at that moment.
 */
#include "widgets/Accessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace ramelo {

AccessibleClickable::AccessibleClickable(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Button) {}

QStringList AccessibleClickable::actionNames() const {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void AccessibleClickable::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        // Queued: a modal box opened by the click must not hold the reader's call.
        QMetaObject::invokeMethod(widget(), "clicked", Qt::QueuedConnection);
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

AccessibleReadOnlyText::AccessibleReadOnlyText(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText) {}

void* AccessibleReadOnlyText::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The cast comes before the conversion to void*: with two base classes the text interface
        // lies at its own address within the object, and a void* can't be adjusted later.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleReadOnlyText::text(QAccessible::Text t) const {
    return t == QAccessible::Value ? shown() : QAccessibleWidget::text(t);
}

QAccessible::State AccessibleReadOnlyText::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.editable = false;
    return s;
}

QString AccessibleReadOnlyText::text(int start, int end) const {
    // `end` is exclusive: for "12345", start 1 and end 3 give mid(1, 2), which is "23".
    return shown().mid(start, end - start);
}

int AccessibleReadOnlyText::characterCount() const {
    return int(shown().size());
}

void AccessibleReadOnlyText::selection(int, int* start, int* end) const {
    *start = *end = 0;
}

QString AccessibleReadOnlyText::attributes(int offset, int* start, int* end) const {
    *start = *end = offset;
    return {};
}

QString AccessibleReadOnlyText::shown() const {
    // displayText() follows the echo mode, so a masked field gives its mask characters and not its
    // content.
    return static_cast<const QLineEdit*>(widget())->displayText();
}

void installAccessibleFactory(QAccessible::InterfaceFactory factory) {
    static std::vector<QAccessible::InterfaceFactory> installed;
    // Factories are told apart by function address; each Widget and Interface pair of accessibleAs
    // is a function of its own.
    if (std::find(installed.begin(), installed.end(), factory) == installed.end()) {
        installed.push_back(factory);
        QAccessible::installFactory(factory);
    }
}

}  // namespace ramelo
