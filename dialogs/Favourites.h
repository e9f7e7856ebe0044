#pragma once

namespace ramelo {

class MainWindowLink;

// Opens the favourites dialog owned by the main window, modally, and frees it when it closes.
void showFavouritesDialog(MainWindowLink& mainWindow);

}  // namespace ramelo
