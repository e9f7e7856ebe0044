#pragma once

#include <QString>

class QWidget;

namespace ramelo {

// The favourites dialog's file-save dialog (SaveDialog1): proposes FileName, adds DefaultExt
// to a name chosen without an extension and asks nothing before an existing file is replaced.
class SaveDialog {
  public:
    // The extension added to a name chosen without one, without the dot.
    QString DefaultExt;
    // The name proposed at the next opening; after a choice, the full path chosen.
    QString FileName;

    // Shows the dialog modally (through ui().saveFileName). True when a file was chosen; false on
    // cancel, leaving FileName as it was.
    bool Execute(QWidget* parent);
};

}  // namespace ramelo
