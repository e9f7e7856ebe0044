/*
 * Gives screen readers their view of two dialog controls: constructing a name field registers a
 * factory that picks the accessible interface by class name.
 */
#include "dialogs/NameField.h"

#include <QAccessible>

#include "widgets/Accessible.h"

namespace ramelo {

NameField::NameField(QWidget* parent) : QLineEdit(parent) {
    installDialogAccessibles();
    setReadOnly(true);
}

namespace {

QAccessibleInterface* dialogAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("ramelo::EmblemImage")) {
        return new AccessibleClickable(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("ramelo::NameField")) {
        return new AccessibleReadOnlyText(static_cast<QLineEdit*>(object));
    }
    // Null leaves every other class to the remaining factories.
    return nullptr;
}

}  // namespace

void installDialogAccessibles() {
    installAccessibleFactory(dialogAccessible);
}

}  // namespace ramelo
