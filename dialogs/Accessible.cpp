/*
 * Presents the emblem to screen readers as a button, through a factory that Qt asks for an
 * interface by class name.
 */
#include "dialogs/Accessible.h"

#include <QAccessible>
#include <QMetaObject>
#include <QWidget>

namespace ramelo {

AccessibleClickable::AccessibleClickable(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Button) {}

QStringList AccessibleClickable::actionNames() const {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

// The signal is looked up by name at run time, so the widget must have a clicked() without
// arguments.
void AccessibleClickable::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        // Queued: a modal box opened by the click must not hold the reader's call.
        QMetaObject::invokeMethod(widget(), "clicked", Qt::QueuedConnection);
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

namespace {

QAccessibleInterface* dialogAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("ramelo::EmblemImage")) {
        return new AccessibleClickable(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

void installDialogAccessibles() {
    // The static initialiser runs once, so each new EmblemImage can call this without installing
    // the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(dialogAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace ramelo
