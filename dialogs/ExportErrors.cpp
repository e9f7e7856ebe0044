/*
 * Words a failed save for the user, choosing the text by the kind of failure.
 */
#include "dialogs/ExportErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ramelo {

QString exportErrorText(const SaveFailure& failure) {
    using Kind = SaveFailure::Kind;
    if (failure.kind == Kind::CannotCreate) {
        const QString full = QDir::toNativeSeparators(QFileInfo(failure.path).absoluteFilePath());
        // Both values go into one arg() call, so a path that contains %2 is not mistaken for the
        // cause's placeholder.
        return QCoreApplication::translate("ExportErrors", "ファイル \"%1\" を作成できません。%2")
            .arg(full, failure.cause);
    }
    const QString text =
        QCoreApplication::translate("ExportErrors", "ビットマップの保存に失敗しました (%1)。")
            .arg(failure.path);
    return failure.kind == Kind::WriteFailed ? text + failure.cause : text;
}

}  // namespace ramelo
