/*
 * Shows the message boxes, menus, progress, file dialogs and drags that other code asks for
 * through ui(). That function returns the seam put in place by a ScopedUiSeam, or the one real
 * seam when there is none, so callers need not know which they get. Most calls block until the
 * user has answered; progress() instead returns an object that the working code keeps informed and
 * asks about cancelling.
 */
#include "dialogs/UiSeam.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressDialog>
#include <algorithm>

#include "dialogs/DialogFrame.h"
#include "dialogs/SaveDialog.h"

namespace ramelo {

namespace {
UiSeam& realSeam() {
    static UiSeam seam;
    return seam;
}
// The seam in force, not owned; null stands for realSeam().
UiSeam* current = nullptr;

// The progress dialog of the real seam.
class DialogProgress final : public Progress {
  public:
    DialogProgress(QWidget* parent, const QString& text, int steps)
        : dialog_(text, QProgressDialog::tr("Cancel"), 0, steps, parent), steps_(steps) {
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setWindowTitle(messageBoxCaption());
        dialog_.setMinimumDuration(400);
        dialog_.setValue(0);
        // Must run before the first setDone(), which relies on the elapsed time.
        sinceEvents_.start();
    }
    void setDone(int done) override {
        // Keeps the value within the range: 12 done of 10 steps sets 10. With no steps there is no
        // value to move.
        if (steps_ > 0) dialog_.setValue(std::min(done, steps_));
        // The dialog shows itself after its minimum duration and takes its Cancel button's
        // clicks only while events are handled; until it shows, the user's input waits.
        if (sinceEvents_.elapsed() >= 30) {
            // Restarted before the events are handled, so a setDone() called from one of them does
            // not at once start another round.
            sinceEvents_.restart();
            QCoreApplication::processEvents(
                dialog_.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        }
    }
    bool cancelled() override { return dialog_.wasCanceled(); }

  private:
    QProgressDialog dialog_;
    int steps_;
    QElapsedTimer sinceEvents_;
};

}  // namespace

Progress::~Progress() = default;

UiSeam::~UiSeam() = default;

QAction* UiSeam::popUp(QMenu& menu, const QPoint& at) {
    return menu.exec(at);
}

std::unique_ptr<Progress> UiSeam::progress(QWidget* parent, const QString& text, int steps) {
    return std::make_unique<DialogProgress>(parent, text, steps);
}

void UiSeam::information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, messageBoxCaption(), text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    keepOnScreen(box);
    box.exec();
}

void UiSeam::error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, messageBoxCaption(), text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    keepOnScreen(box);
    box.exec();
}

// True means try again. Closing the box or pressing Escape counts as Retry, so only a click on
// Discard gives up the data.
bool UiSeam::retryOrDiscard(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, messageBoxCaption(), text,
                    QMessageBox::Retry | QMessageBox::Discard, parent);
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Retry);
    keepOnScreen(box);
    box.exec();
    return box.clickedButton() != box.button(QMessageBox::Discard);
}

int UiSeam::execModal(QDialog& dialog) {
    return dialog.exec();
}

// Returns the chosen path, or nullopt when the user cancels. The suffix, filter and proposal are
// all set before exec().
std::optional<QString> UiSeam::saveFileName(QWidget* parent, const QString& fileName,
                                            const QString& defaultExt) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own question before an existing file is replaced; "No" returns to the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    keepOnScreen(dialog);
    dialog.setDefaultSuffix(defaultExt);
    dialog.setNameFilters(pictureNameFilters());
    dialog.selectNameFilter(pictureNameFilterFor(defaultExt));
    // A name typed without an extension takes that of the type chosen in the dialog.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, defaultExt](const QString& filter) {
                         const QString ext = firstExtensionOf(filter);
                         // Choosing the TIFF type makes the suffix "tif". The filter for all files
                         // names no extension, so the caller's default comes back.
                         dialog.setDefaultSuffix(ext.isEmpty() ? defaultExt : ext);
                     });
    const QFileInfo proposed(fileName);
    // A bare name says nothing about a folder, so the dialog keeps its own.
    if (proposed.isAbsolute()) {
        dialog.setDirectory(proposed.absolutePath());
    }
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

QString unknownErrorText() {
    return QCoreApplication::translate("UiSeam", "Unknown error");
}

// Takes over data: setMimeData() hands it to the drag. The drag is made with new because Qt
// deletes it itself once the operation is over.
void UiSeam::drag(QWidget* source, QMimeData* data, const QImage& icon) {
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    if (!icon.isNull()) {
        drag->setPixmap(QPixmap::fromImage(icon));
        // Holds the icon by its middle: a 64 by 48 icon hangs from (32, 24).
        drag->setHotSpot(QPoint(icon.width() / 2, icon.height() / 2));
    }
    drag->exec(Qt::CopyAction);
}

UiSeam& ui() {
    return current ? *current : realSeam();
}

// Remembers the seam it replaces, so scopes can be nested. The given seam must outlive this
// object, since only its address is kept.
ScopedUiSeam::ScopedUiSeam(UiSeam& seam) : previous_(current) {
    current = &seam;
}
// Nested scopes must end in reverse order, or an outer seam would be put back too early.
ScopedUiSeam::~ScopedUiSeam() {
    current = previous_;
}

}  // namespace ramelo
