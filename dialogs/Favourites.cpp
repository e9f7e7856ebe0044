#include "dialogs/Favourites.h"

#include "dialogs/MainWindowLink.h"
#include "dialogs/Option1.h"
#include "dialogs/UiSeam.h"

namespace ramelo {

void showFavouritesDialog(MainWindowLink& mainWindow) {
    // Created afresh at each opening, owned by the main window, freed when it has closed.
    TOptionFrm dialog(mainWindow);
    ui().execModal(dialog);
    // A dialog hidden without being closed still writes its names back.
    if (!dialog.formClosed()) {
        dialog.done(QDialog::Rejected);
    }
}

}  // namespace ramelo
