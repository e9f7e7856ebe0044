#include "dialogs/SaveDialog.h"

#include <QFileInfo>

#include "dialogs/UiSeam.h"

namespace ramelo {

bool SaveDialog::Execute(QWidget* parent) {
    std::optional<QString> chosen = ui().saveFileName(parent, FileName, DefaultExt);
    if (!chosen || chosen->isEmpty()) {
        return false;
    }
    // Not every platform dialog adds the default extension itself.
    if (!DefaultExt.isEmpty() && !QFileInfo(*chosen).fileName().contains(QLatin1Char('.'))) {
        *chosen += QLatin1Char('.') + DefaultExt;
    }
    FileName = QFileInfo(*chosen).absoluteFilePath();
    return true;
}

}  // namespace ramelo
