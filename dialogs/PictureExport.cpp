/*
 * Writes the shown picture to a file, as vector operations or as a bitmap, and reports a failure
 * to the user before returning.
 */
#include "dialogs/PictureExport.h"

#include "dialogs/ExportErrors.h"
#include "dialogs/MainWindowLink.h"
#include "dialogs/UiSeam.h"
#include "export/PictureFile.h"
#include "export/SvgWriter.h"

namespace ramelo {

bool exportShownPicture(MainWindowLink& window, const QString& path, QWidget* parent) {
    const SaveResult failure =
        isSvgPath(path) ? saveSvg(window.lastPass().ops, path, SvgStyle::startOf(window.lastPass()))
                        : savePicture(window.picture(), path);
    // A set result carries the error; an empty one means success.
    if (failure) {
        ui().error(parent, exportErrorText(*failure));
    }
    return !failure;
}

}  // namespace ramelo
