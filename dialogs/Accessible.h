#pragma once
// How screen readers see the program's own controls that Qt does not know.

#include <QAccessibleWidget>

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

// Makes screen readers see the dialogs' emblem as a button. Safe to call again.
void installDialogAccessibles();

}  // namespace ramelo
