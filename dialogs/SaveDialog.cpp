/*
 * Runs the choice of a file to save to and remembers its folder for the rest of the run. Execute()
 * builds a full proposal, asks through ui() and stores the answer. The filter functions below
 * translate between extensions and the type list, which the file dialog in UiSeam uses.
 */
#include "dialogs/SaveDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "dialogs/UiSeam.h"

namespace ramelo {

namespace {

// The folder of the last file chosen in this run; empty before the first choice.
QString& lastFolder() {
    static QString folder;
    return folder;
}

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace

QString SaveDialog::startFolder() {
    // Checked at each call, because the folder may have been removed since it was chosen.
    if (isFolder(lastFolder())) return lastFolder();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (isFolder(pictures)) return pictures;
    if (isFolder(QDir::homePath())) return QDir::homePath();
    return QDir::currentPath();
}

void SaveDialog::forgetLastFolder() {
    lastFolder().clear();
}

bool SaveDialog::Execute(QWidget* parent) {
    // A full path from an earlier choice is proposed unchanged; a bare "MyTree01.jpg" is put into
    // the start folder.
    const QString proposed =
        QFileInfo(FileName).isAbsolute() ? FileName : QDir(startFolder()).filePath(FileName);
    std::optional<QString> chosen = ui().saveFileName(parent, proposed, DefaultExt);
    if (!chosen || chosen->isEmpty()) {
        return false;
    }
    // Not every platform dialog adds the default extension itself.
    if (!DefaultExt.isEmpty() && !QFileInfo(*chosen).fileName().contains(QLatin1Char('.'))) {
        *chosen += QLatin1Char('.') + DefaultExt;
    }
    FileName = QFileInfo(*chosen).absoluteFilePath();
    lastFolder() = QFileInfo(FileName).absolutePath();
    return true;
}

QStringList pictureNameFilters() {
    return {QStringLiteral("JPEG (*.jpg *.jpeg)"),
            QStringLiteral("TIFF (*.tif *.tiff)"),
            QStringLiteral("GIF (*.gif)"),
            QStringLiteral("PNG (*.png)"),
            QStringLiteral("BMP (*.bmp)"),
            QStringLiteral("WebP (*.webp)"),
            QStringLiteral("SVG (*.svg)"),
            QCoreApplication::translate("SaveDialog", "All files (*)")};
}

QString firstExtensionOf(const QString& nameFilter) {
    // Finds the first "*." followed by word characters: "TIFF (*.tif *.tiff)" gives "tif", while
    // "(*)" has no dot and gives nothing.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString pictureNameFilterFor(const QString& ext) {
    const QStringList filters = pictureNameFilters();
    const QString wanted = QStringLiteral("*.") + ext.toLower();
    for (const QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        // Cuts out the text between the brackets: "JPEG (*.jpg *.jpeg)" gives "*.jpg" and
        // "*.jpeg". Whole patterns are compared, so "JPG" finds this filter and "jp" does not.
        const QStringList patterns =
            filter.mid(open + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!ext.isEmpty() && patterns.contains(wanted)) return filter;
    }
    return filters.constLast();
}

}  // namespace ramelo
