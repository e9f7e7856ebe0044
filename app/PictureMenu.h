#pragma once
// What the picture offers beyond the panel: the clipboard, dragging it out, and the menu on it
// (right-click or the Menu key) with the larger, transparent and growing saves and the command
// line that draws it again.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "dialogs/SaveDialog.h"
#include "tree/TreeDrawer.h"

class QMimeData;
class QPoint;
class QWidget;

namespace ramelo {

class MainWindowLink;

// The `ramelo-render` words that draw the tree of `params` with `seed` into a picture of
// `frame`'s size, culled against its picture area, and write it to `output`: every value by its
// settings key, the seed, the size, and the area where it differs from the size.
QStringList renderArguments(const TreeParams& params, uint64_t seed, const PassFrame& frame,
                            const QString& output);
// The same as one line for a shell, each word quoted where the shell would read it otherwise.
QString renderCommandLine(const TreeParams& params, uint64_t seed, const PassFrame& frame,
                          const QString& output);

class PictureMenu : public QObject {
    Q_OBJECT
  public:
    // The window whose picture this is, and the frame of its last pass.
    PictureMenu(MainWindowLink& window, std::function<PassFrame()> lastFrame);
    ~PictureMenu() override;

    // The picture as the clipboard and a drop get it: PNG image data and the SVG of the same
    // tree as image/svg+xml; `file` adds a PNG file of it for a drop (text/uri-list).
    QMimeData* mimeData(const QString& file = {}) const;

    // The menu's entries, in this order.
    void copyPicture();
    void savePicture();
    void saveScaled(int scale);
    void saveTransparent();
    void saveGrowth();
    void copySeed();
    void copyCommandLine();

    // Pops the menu up at the global point `at` and runs the entry chosen.
    void popUp(const QPoint& at);
    // Drags the picture out as a PNG file.
    void drag();

  private:
    QWidget* parent() const;
    // Asks for a file with `dialog`; empty when cancelled.
    QString ask(SaveDialog& dialog);

    MainWindowLink& window_;
    std::function<PassFrame()> lastFrame_;
    SaveDialog pictureDialog_;
    SaveDialog scaledDialog_[2];  // 2x, 4x
    SaveDialog transparentDialog_;
    SaveDialog growthDialog_;
    std::unique_ptr<QTemporaryDir> dragFolder_;
};

}  // namespace ramelo
