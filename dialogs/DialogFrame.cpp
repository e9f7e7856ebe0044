/*
 * Gives dialogs their common frame and brings minimised windows back. setUpDialogFrame passes the
 * dialog to keepOnScreen, whose event filter watches for a change to the minimised state and
 * schedules restore, which works up the chain of owners before it raises the window itself.
 */
#include "dialogs/DialogFrame.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace ramelo {

namespace {

void restore(QWidget* window) {
    // The windows it belongs to first, so that the dialog ends up in front of them.
    if (QWidget* owner = window->parentWidget()) {
        if (QWidget* ownerWindow = owner->window(); ownerWindow->isMinimized()) {
            restore(ownerWindow);
        }
    }
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    // A window hidden in the meantime only loses its minimised state; showing it here would reopen
    // a closed dialog.
    if (window->isVisible()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

class Unminimise final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->isMinimized()) {
                // After the state change has been handled to the end.
                QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] {
                    if (w) {
                        restore(w);
                    }
                });
            }
        }
        // The event is only observed, so the window still handles its own state change.
        return false;
    }
};

}  // namespace

void keepOnScreen(QWidget& window) {
    // The filter is a child of the window it watches and is deleted along with it.
    window.installEventFilter(new Unminimise(&window));
}

QString messageBoxCaption() {
    return QStringLiteral("Ramelo");
}

void setUpDialogFrame(QDialog& dialog, const QString& caption, QSize clientSize) {
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setFixedSize(clientSize);
    dialog.setModal(true);
    keepOnScreen(dialog);
    QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        // Centres the client area, not counting the title bar. A 548 by 377 dialog on an available
        // area of 1920 by 1040 at the origin has its centre put at (959, 519) and so moves to
        // (686, 331).
        QRect frame(QPoint(0, 0), clientSize);
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
}

}  // namespace ramelo
