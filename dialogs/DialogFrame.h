#pragma once

#include <QSize>
#include <QString>

class QDialog;

namespace ramelo {

// Gives a dialog the program's dialog frame: the caption, a fixed client area of `clientSize`,
// no title-bar buttons, application-modal, centred on the screen of its owner.
void setUpDialogFrame(QDialog& dialog, const QString& caption, QSize clientSize);

}  // namespace ramelo
