#include "dialogs/DialogFrame.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace ramelo {

void setUpDialogFrame(QDialog& dialog, const QString& caption, QSize clientSize) {
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setFixedSize(clientSize);
    dialog.setModal(true);
    QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        QRect frame(QPoint(0, 0), clientSize);
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
}

}  // namespace ramelo
