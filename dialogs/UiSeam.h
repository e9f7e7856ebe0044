#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <utility>

class QDialog;
class QWidget;

namespace ramelo {

// Every modal thing the program shows goes through here: message boxes, modal dialogs and the
// file-save dialog. The program uses the real one; a test installs its own (ScopedUiSeam) that
// answers at once, so no test ever blocks on a modal window.
class UiSeam {
public:
    virtual ~UiSeam();

    // A modal information box with the text and one OK button (also the default); returns
    // when it is dismissed.
    virtual void information(QWidget* parent, const QString& text);
    // A modal error box with the text and one OK button.
    virtual void error(QWidget* parent, const QString& text);
    // A modal question with the text and the buttons Retry (the default) and Discard; true
    // for Retry. Closing the box counts as Retry: nothing is given up without being chosen.
    virtual bool retryOrDiscard(QWidget* parent, const QString& text);
    // Shows the dialog modally and returns QDialog::exec()'s result.
    virtual int execModal(QDialog& dialog);
    // The file-save dialog: proposes `fileName`, adds `defaultExt` to a name typed without an
    // extension, asks nothing before replacing a file. The full path chosen, or nothing on cancel.
    virtual std::optional<QString> saveFileName(QWidget* parent, const QString& fileName,
                                                const QString& defaultExt);
};

// The seam in force.
UiSeam& ui();

// Installs a seam for the lifetime of this object (tests), then puts the previous one back.
class ScopedUiSeam {
public:
    explicit ScopedUiSeam(UiSeam& seam);
    ~ScopedUiSeam();
    ScopedUiSeam(const ScopedUiSeam&) = delete;
    ScopedUiSeam& operator=(const ScopedUiSeam&) = delete;

private:
    UiSeam* previous_;
};

// Runs an event handler so that no exception crosses Qt's event dispatch: an exception that
// escapes it is shown in an error box with its text and an OK button, the rest of the handler
// is skipped and the program goes on.
template <class F>
void guarded(QWidget* parent, F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        ui().error(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        ui().error(parent, QStringLiteral("Unknown error"));
    }
}

}  // namespace ramelo
