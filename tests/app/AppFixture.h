#pragma once
// Shared pieces of the main-window tests: a seam that answers every modal window at once and
// records what was shown, a window with a simulated window-manager frame, and a temporary
// folder for the settings file.

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <stdexcept>
#include <vector>

#include "app/TForm1.h"
#include "dialogs/UiSeam.h"

namespace ramelo::test {

class RecordingUi : public UiSeam {
  public:
    void information(QWidget*, const QString& text) override {
        infos.push_back(text);
        if (throwOnInformation) {
            throw std::runtime_error("the box could not be shown");
        }
    }
    void error(QWidget*, const QString& text) override { errors.push_back(text); }
    bool retryOrDiscard(QWidget*, const QString& text) override {
        errors.push_back(text);
        return false;  // Discard: no test waits for another program
    }
    int execModal(QDialog& dialog) override {
        dialogs.push_back(dialog.windowTitle());
        return QDialog::Rejected;
    }
    std::optional<QString> saveFileName(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }

    std::vector<QString> infos;
    std::vector<QString> errors;
    std::vector<QString> dialogs;
    bool throwOnInformation = false;
};

// A window manager's frame of 8 pixels at the sides and the bottom and a 31-pixel title bar:
// the outer size is the client size plus 16 x 39, as soon as the window is shown.
class FramedForm : public TForm1 {
  public:
    using TForm1::TForm1;

  protected:
    QMargins frameMargins() const override {
        return isVisible() ? QMargins(8, 31, 8, 8) : QMargins();
    }
};

class AppTest : public ::testing::Test {
  protected:
    QString iniPath() const { return dir_.filePath(QStringLiteral("RAMELO1.ini")); }

    void writeIni(const QByteArray& text) const {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QByteArray readIni() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A real wheel event arriving at a widget, as the window system delivers it: spontaneous,
    // so an ignored event goes on to the parent (sendEvent would make it synthetic).
    static bool wheel(QWidget* target, int angleDeltaY) {
        const QPointF local(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, angleDeltaY),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        return qApp->notify(target, &event);
    }

    // Shows the window and waits until it can paint.
    static void showExposed(QWidget& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
    }

    static bool isWhite(const QImage& img) {
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) != 0xFFFFFFFFu) {
                    return false;
                }
            }
        }
        return true;
    }

    QTemporaryDir dir_;
    RecordingUi ui_;
    ScopedUiSeam scoped_{ui_};
};

}  // namespace ramelo::test
