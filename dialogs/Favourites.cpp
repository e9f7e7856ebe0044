#include "Favourites.h"

#include "MainWindowLink.h"

namespace ramelo {

// Placeholder until the favourites dialog lands.
void showFavouritesDialog(MainWindowLink&) {}

}  // namespace ramelo
