#pragma once

#include <QImage>
#include <QString>

#include <vector>

#include "tree/DisplayList.h"
#include "export/SvgWriter.h"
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
    // The picture bitmap as the last pass left it.
    virtual const QImage& picture() const = 0;
    // The drawing operations of the last pass (the very tree on screen) and the canvas settings
    // they started from, for the vector export.
    virtual const std::vector<DrawOp>& lastDrawing() const = 0;
    virtual SvgStyle lastDrawingStyle() const = 0;
    // The settings file in use.
    virtual QString settingsPath() const = 0;
};

}  // namespace ramelo
