#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "export/SvgWriter.h"
#include "tree/DisplayList.h"
#include "tree/TreeParams.h"

class QWidget;

namespace ramelo {

// What the favourites and save-name dialogs reach of the main window. The main window
// implements it; the dialogs never see the window class itself.
class MainWindowLink {
  public:
    virtual ~MainWindowLink() = default;

    virtual QWidget* widget() = 0;
    // The one live set of tree parameters.
    virtual TreeParams& params() = 0;
    // A slot's name and section handed between the two dialogs during a store.
    virtual QString& TreeName() = 0;
    virtual QString& SaveTreeMemNum() = 0;
    // Pushes the parameters into the control panel.
    virtual void SetController() = 0;
    // One drawing pass.
    virtual void Ramelo1() = 0;
    // The picture bitmap as the last pass left it (drawn when first asked for, on a screen
    // whose picture is scaled).
    virtual const QImage& picture() = 0;
    // What the last pass made: its drawing operations (the very tree on screen, at scale 1)
    // and the canvas settings they started from, for the vector export.
    virtual const DisplayList& lastPass() const = 0;
    // The settings file in use.
    virtual QString settingsPath() const = 0;
    // The seed the last pass drew with: it and the parameters make the tree on screen again.
    virtual uint64_t shownSeed() const = 0;
    // Every following pass draws with `seed`, until the user changes anything, redraws or
    // reads another slot; nothing gives every pass a new seed again.
    virtual void holdSeed(std::optional<uint64_t> seed) = 0;
    // Runs `change` (reading a favourite back) as one step that undo takes back.
    virtual void runAsStep(const std::function<void()>& change) = 0;
};

}  // namespace ramelo
