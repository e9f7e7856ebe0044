#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ramelo {

// The favourites dialog's file-save dialog (SaveDialog1): proposes FileName, adds DefaultExt
// to a name chosen without an extension and asks before an existing file is replaced.
class SaveDialog {
  public:
    // The extension added to a name chosen without one, without the dot.
    QString DefaultExt;
    // The name proposed at the next opening; after a choice, the full path chosen. A bare name
    // is proposed in startFolder().
    QString FileName;

    // Shows the dialog modally (through ui().saveFileName). True when a file was chosen; false on
    // cancel, leaving FileName as it was.
    bool Execute(QWidget* parent);

    // Where a bare name is proposed: the folder of the last file chosen in this run (while it
    // still exists), at first the user's Pictures folder, else the home folder.
    static QString startFolder();
    // Forgets the folder chosen last, as at the start of a run.
    static void forgetLastFolder();
};

// The file-save dialog's type filters: one for each format the export writes (JPEG, TIFF, GIF,
// PNG, BMP, WebP, SVG), each with all of its extensions, then every file.
QStringList pictureNameFilters();
// The filter of pictureNameFilters() that takes the extension `ext` (without the dot, any
// letter case); the last one, every file, for an extension none of them names.
QString pictureNameFilterFor(const QString& ext);
// The first extension of a filter ("png" for "PNG (*.png)"); empty for every file.
QString firstExtensionOf(const QString& nameFilter);

}  // namespace ramelo
