#pragma once
// The dialogs' own controls as screen readers see them.

#include <QLineEdit>

namespace ramelo {

// A name field of the favourites dialog: read-only, and so seen by screen readers.
class NameField : public QLineEdit {
    Q_OBJECT
  public:
    explicit NameField(QWidget* parent);
};

// Makes screen readers see the dialogs' emblem as a button and their name fields as read-only
// texts. Safe to call again.
void installDialogAccessibles();

}  // namespace ramelo
