#pragma once
// How screen readers see controls of the program's own that Qt does not know.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace ramelo {

// A control that acts as a push button without being one (the emblem): a button with the press
// action, which emits the control's clicked() signal once the reader's request has returned,
// as a real button's click does.
class AccessibleClickable : public QAccessibleWidget {
  public:
    explicit AccessibleClickable(QWidget* widget);

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
};

// A one-line text field that only the program writes, as screen readers see it: a text they can
// read and not edit (Qt's view of a read-only line edit still reports it editable).
class AccessibleReadOnlyText : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit AccessibleReadOnlyText(QLineEdit* field);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // The text as shown; nothing of it can be selected or changed.
    QString text(int start, int end) const override;
    int characterCount() const override;
    void selection(int, int* start, int* end) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override;

  private:
    QString shown() const;
};

// Installs `factory` (which makes the interfaces of some of the program's classes) once,
// however often it is called.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

// Screen readers see each object of the class Widget through an Interface made for it.
template <class Widget, class Interface>
QAccessibleInterface* accessibleAs(const QString& className, QObject* object) {
    if (className == QLatin1String(Widget::staticMetaObject.className())) {
        return new Interface(static_cast<Widget*>(object));
    }
    return nullptr;
}
template <class Widget, class Interface>
void installAccessible() {
    installAccessibleFactory(&accessibleAs<Widget, Interface>);
}

}  // namespace ramelo
