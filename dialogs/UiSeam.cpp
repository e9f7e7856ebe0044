#include "dialogs/UiSeam.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "dialogs/DialogFrame.h"

namespace ramelo {

namespace {
UiSeam& realSeam() {
    static UiSeam seam;
    return seam;
}
UiSeam* current = nullptr;
}  // namespace

UiSeam::~UiSeam() = default;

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

bool UiSeam::retryOrDiscard(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, messageBoxCaption(), text,
                    QMessageBox::Retry | QMessageBox::Discard, parent);
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Retry);
    keepOnScreen(box);
    box.exec();
    return box.clickedButton() != box.button(QMessageBox::Discard);
}

int UiSeam::execModal(QDialog& dialog) { return dialog.exec(); }

std::optional<QString> UiSeam::saveFileName(QWidget* parent, const QString& fileName,
                                            const QString& defaultExt) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    keepOnScreen(dialog);
    dialog.setDefaultSuffix(defaultExt);
    const QFileInfo proposed(fileName);
    if (proposed.isAbsolute()) {
        dialog.setDirectory(proposed.absolutePath());
    }
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

UiSeam& ui() { return current ? *current : realSeam(); }

ScopedUiSeam::ScopedUiSeam(UiSeam& seam) : previous_(current) { current = &seam; }
ScopedUiSeam::~ScopedUiSeam() { current = previous_; }

}  // namespace ramelo
