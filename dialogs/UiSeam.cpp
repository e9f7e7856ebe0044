#include "dialogs/UiSeam.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "dialogs/DialogFrame.h"
#include "dialogs/SaveDialog.h"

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

int UiSeam::execModal(QDialog& dialog) { return dialog.exec(); }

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
                         dialog.setDefaultSuffix(ext.isEmpty() ? defaultExt : ext);
                     });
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

QString unknownErrorText() {
    return QCoreApplication::translate("UiSeam", "Unknown error");
}

UiSeam& ui() { return current ? *current : realSeam(); }

ScopedUiSeam::ScopedUiSeam(UiSeam& seam) : previous_(current) { current = &seam; }
ScopedUiSeam::~ScopedUiSeam() { current = previous_; }

}  // namespace ramelo
