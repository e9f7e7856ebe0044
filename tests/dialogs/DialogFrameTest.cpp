// What every modal window of the program shares: message boxes titled "Ramelo", and no modal
// window that the window manager minimises stays out of sight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include "dialogs/DialogFrame.h"
#include "dialogs/UiSeam.h"

namespace ramelo::test {
namespace {

// Runs `inside` on the modal window that `open` shows, then closes that window.
template <class Open, class Inside>
void whileModal(Open&& open, Inside&& inside) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        seen = true;
        inside(*modal);
        modal->close();
    });
    QTimer safety;  // never leaves a modal window hanging should a step fail
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    safety.start(10000);
    open();
    EXPECT_TRUE(seen);
}

TEST(DialogFrame, MessageBoxesAreTitledRamelo) {
    QWidget owner;
    owner.show();
    UiSeam real;
    for (bool error : {false, true}) {
        SCOPED_TRACE(error);
        QString title;
        whileModal([&] { error ? real.error(&owner, "x") : real.information(&owner, "x"); },
                   [&](QWidget& box) { title = box.windowTitle(); });
        EXPECT_EQ(title, QStringLiteral("Ramelo"));
    }
}

TEST(DialogFrame, AMinimisedDialogComesBackWithTheWindowItBelongsTo) {
    QWidget owner;
    owner.show();
    QDialog dialog(&owner);
    setUpDialogFrame(dialog, QStringLiteral("Save your favorite trees"), QSize(300, 200));
    bool restored = false;
    whileModal([&] { dialog.exec(); },
               [&](QWidget& modal) {
                   ASSERT_EQ(&modal, &dialog);
                   // A window manager that minimises a modal dialog minimises its owner too.
                   owner.setWindowState(Qt::WindowMinimized);
                   dialog.setWindowState(Qt::WindowMinimized);
                   for (int i = 0; i < 5; ++i) {
                       QApplication::processEvents();
                   }
                   restored = !dialog.isMinimized() && !owner.isMinimized() && dialog.isVisible();
               });
    EXPECT_TRUE(restored);

    // A message box too.
    UiSeam real;
    whileModal([&] { real.information(&owner, "x"); },
               [&](QWidget& box) {
                   box.setWindowState(Qt::WindowMinimized);
                   for (int i = 0; i < 5; ++i) {
                       QApplication::processEvents();
                   }
                   restored = !box.isMinimized() && box.isVisible();
               });
    EXPECT_TRUE(restored);
}

}  // namespace
}  // namespace ramelo::test
