#pragma once

#include <QImage>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QDialog;
class QMenu;
class QMimeData;
class QPoint;
class QWidget;

namespace ramelo {

// Every modal thing the program shows goes through here: message boxes, modal dialogs and the
// file-save dialog. The program uses the real one; a test installs its own (ScopedUiSeam) that
// answers at once, so no test ever blocks on a modal window.
// How far a long piece of work has come, shown while it runs; the user may cancel it.
class Progress {
  public:
    virtual ~Progress();
    // `done` of the steps announced are done; the window keeps repainting meanwhile.
    virtual void setDone(int done) = 0;
    // The user asked to stop.
    virtual bool cancelled() = 0;
};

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
    // The file-save dialog: proposes `fileName` (in its folder, when it has one), adds
    // `defaultExt` to a name typed without an extension, offers the picture types with that of
    // `defaultExt` chosen, and asks before it replaces a file. The full path chosen, or nothing
    // on cancel.
    virtual std::optional<QString> saveFileName(QWidget* parent, const QString& fileName,
                                                const QString& defaultExt);
    // Pops `menu` up at the global point `at` and returns the action chosen, or none.
    virtual QAction* popUp(QMenu& menu, const QPoint& at);
    // A modal progress dialog with `text` and a Cancel button for `steps` steps (0: a busy
    // indicator, the steps only keep it going), shown from the moment the work takes noticeably
    // long until the returned object is destroyed.
    virtual std::unique_ptr<Progress> progress(QWidget* parent, const QString& text, int steps);
    // Drags `data` (taken over) out of `source` as a copy, with `icon` under the pointer;
    // returns when it has been dropped or given up.
    virtual void drag(QWidget* source, QMimeData* data, const QImage& icon);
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

// The text of an error that tells nothing of itself.
QString unknownErrorText();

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
        ui().error(parent, unknownErrorText());
    }
}

}  // namespace ramelo
