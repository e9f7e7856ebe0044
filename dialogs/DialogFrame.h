#pragma once

#include <QSize>
#include <QString>

class QDialog;
class QWidget;

namespace ramelo {

// Gives a dialog the program's dialog frame: the caption, a fixed client area of `clientSize`,
// no title-bar buttons, application-modal, centred on the screen of its owner, kept on screen.
void setUpDialogFrame(QDialog& dialog, const QString& caption, QSize clientSize);

// A modal window that the window manager minimises (it can, title-bar buttons or not) would
// leave the user nothing to click: the program waits for it, and the main window behind it
// takes no input. Such a window, and the windows it belongs to, come back at once.
void keepOnScreen(QWidget& window);

// The caption of every message box.
QString messageBoxCaption();

}  // namespace ramelo
