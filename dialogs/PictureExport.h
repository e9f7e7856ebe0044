#pragma once

class QString;
class QWidget;

namespace ramelo {

class MainWindowLink;

// Saves the picture on screen to `path`, the format chosen by its extension: SVG from the last
// pass's operations, any other format from the picture bitmap. A failure is shown in the export's
// error box over `parent`. True when the file was written.
bool exportShownPicture(MainWindowLink& window, const QString& path, QWidget* parent);

}  // namespace ramelo
