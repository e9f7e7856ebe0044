#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/PictureMenu.h"
#include "dialogs/MainWindowLink.h"
#include "export/SvgWriter.h"
#include "raster/PainterCanvas.h"
#include "settings/Settings.h"
#include "tree/DisplayList.h"
#include "tree/RandomSource.h"
#include "tree/TreeParams.h"
#include "widgets/Caption.h"
#include "widgets/CheckBox.h"
#include "widgets/CornerButton.h"
#include "widgets/Frame.h"
#include "widgets/ImageView.h"
#include "widgets/RadioButton.h"
#include "widgets/TrackBar.h"
#include "widgets/ValueBox.h"

class QFrame;
class QUndoStack;

namespace ramelo {

class SettingsLockedError;

// The main window: the picture area Image1 above, the control panel Panel2 below.
// Width/Height/Left/Top are the outer frame's; ClientWidth/ClientHeight the inside.
class TForm1 : public QWidget, public MainWindowLink {
    Q_OBJECT
  public:
    // Builds every component with its design values, then runs FormCreate (settings load,
    // layout, picture bitmap, SetController, first pass) and the first resize layout.
    // `random` is the generator each pass draws its seed from (by default one seeded from the
    // clock).
    explicit TForm1(const QString& settingsPath, std::unique_ptr<RandomSource> random = nullptr);
    TForm1();
    ~TForm1() override;

    // --- components, in the order of the window's design ---
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QFrame* Panel1;
    QFrame* Panel2;
    QFrame* Panel3;
    QFrame* Panel4;
    QLineEdit* EditNB;
    QLineEdit* EditTW;
    QLineEdit* EditTL;
    QLineEdit* EditBL;
    QLineEdit* EditBW;
    QLineEdit* EditGR;
    QLineEdit* EditCBL;
    ImageView* Image1;
    ImageView* Image2;
    TrackBar* TrackBarTW;
    TrackBar* TrackBarTL;
    TrackBar* TrackBarBL;
    TrackBar* TrackBarBW;
    TrackBar* TrackBarGR;
    TrackBar* TrackBarCBL;
    CheckBox* CheckBoxLFOn;
    CheckBox* CheckBoxBLV;
    CheckBox* CheckBoxBWV;
    CheckBox* CheckBoxRD;
    CheckBox* CheckBoxWB;
    RadioButton* RadioButtonLF;
    RadioButton* RadioButtonLF2;
    RadioButton* RadioButtonFW;
    RadioButton* RadioButton2Div;
    RadioButton* RadioButton3Div;
    RadioButton* RadioButtonLR;
    RadioButton* RadioButtonUp;
    RadioButton* RadioButtonDown;
    RadioButton* RadioButtonNorm;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    CornerButton* CornerButtonOption;
    CornerButton* CornerButtonDraw;
    CornerButton* CornerButtonBack;
    CornerButton* CornerButtonRedraw;

    // --- window sizes ---
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);

    // --- MainWindowLink ---
    QWidget* widget() override { return this; }
    TreeParams& params() override { return P; }
    QString& TreeName() override { return treeName_; }
    QString& SaveTreeMemNum() override { return saveTreeMemNum_; }
    void SetController() override;
    void Ramelo1() override;
    // The picture bitmap: the last pass at the logical size, whatever the screen's density.
    const QImage& picture() override;
    // What Image1 shows: the last pass at the screen's device pixel ratio (the picture bitmap
    // itself at a ratio of 1).
    const QImage& screenPicture() const;
    QString settingsPath() const override { return settingsPath_; }
    const DisplayList& lastPass() const override;
    uint64_t shownSeed() const override { return shownSeed_; }
    void holdSeed(std::optional<uint64_t> seed) override { heldSeed_ = seed; }
    void runAsStep(const std::function<void()>& change) override;

    // --- window events ---
    void FormCreate();
    void FormResize();
    void FormPaint();
    // The exit save. A lock that another program keeps asks Retry or Discard (UiSeam); out of
    // memory says so and leaves the file as it was.
    void FormClose();

    // --- control panel handlers ---
    void TrackBarTWChange();
    void TrackBarTLChange();
    void TrackBarBLChange();
    void TrackBarBWChange();
    void TrackBarGRChange();
    void TrackBarCBLChange();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void RadioButton2DivChange();
    void RadioButton3DivChange();
    void RadioButtonLRChange();
    void RadioButtonUpChange();
    void RadioButtonDownChange();
    void RadioButtonNormChange();
    void RadioButtonLFChange();
    void RadioButtonLF2Change();
    void RadioButtonFWChange();
    void CheckBoxBLVChange();
    void CheckBoxBWVChange();
    void CheckBoxRDChange();
    void CheckBoxWBChange();
    void CheckBoxLFOnChange();
    void Image2Click();
    void CornerButtonOptionClick();
    void CornerButtonDrawClick();
    void CornerButtonBackClick();
    void CornerButtonRedrawClick();
    void FormMouseWheel(int wheelDelta);

    // "%3.1f" with the decimal separator of the user's locale.
    static QString formatGR(long double percent);

    // The largest outer size the window takes from the settings file.
    static QSize largestStoredSize();
    // The usable area of each screen, in desktop coordinates.
    static std::vector<QRect> screenAreas();

    // The frame of the last pass: the picture's size and the area it was culled against.
    const PassFrame& lastFrame() const { return lastFrame_; }
    // The picture's clipboard, drag and menu (right-click, the Menu key); Ctrl+S and Ctrl+C
    // run its save and copy.
    PictureMenu& pictureMenu() { return *pictureMenu_; }

    // Drawing passes run since the window was made (FormCreate's included).
    int64_t passCount() const { return passCount_; }
    // The seed every pass draws with for now (a slot read back, an undone step), if any.
    std::optional<uint64_t> heldSeed() const { return heldSeed_; }

    // --- undo and redo ---
    // One step for each change on the panel (a whole drag of a track bar's thumb, each wheel
    // event, each preset) and each favourite read back; a step brings back the parameters and
    // the very tree that was on screen. Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo.
    void Undo();
    void Redo();
    QUndoStack& undoStack() { return *undoStack_; }
    static constexpr int kUndoLimit = 1000;

    // The one live set of tree parameters.
    TreeParams P;

  protected:
    // The frame around the client area as the window system reports it (zero until a window
    // manager has framed the window, and always zero without one).
    virtual QMargins frameMargins() const;
    // The scale the picture is drawn at for the screen: the window's device pixel ratio.
    virtual double pictureScale() const;
    // Whether the window system lets a program place its windows (Wayland does not: there the
    // stored Left and Top are neither applied nor overwritten).
    virtual bool canPlaceWindows() const;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The pass that a paint of the whole picture area runs.
    void paintPass(QPaintEvent* event);
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The question asked when another program holds the settings file's lock.
    QString lockedText(const SettingsLockedError& e) const;
    // What a step brings back: the shape parameters and the seed of the tree on screen.
    struct TreeState {
        TreeParams params;
        uint64_t seed = 0;
    };
    class TreeStep;
    TreeState currentState() const { return {P, shownSeed_}; }
    // Opens (and the outermost call closes) one step. A change made by the user releases a
    // held seed, so that its passes draw new trees.
    void beginStep(bool byUser);
    void endStep();
    // Runs `change` as one step (within an open step, as part of it).
    template <class F>
    void asStep(bool byUser, F&& change);
    // Puts a state back: parameters, controls, and the tree drawn with its seed.
    void restore(const TreeState& state);

    void buildComponents();
    // Tooltips, the names screen readers read, and the Tab order.
    void describeControls();
    // What a screen reader says of the picture: "Tree, 5 levels, two-way".
    QString pictureDescription() const;
    void connectHandlers();
    // Ctrl+S, Ctrl+C, Ctrl+Q and Ctrl+W, F1, and the undo keys.
    void addShortcuts();
    void savePictureKey();
    void copyPictureKey();
    void closeKey();
    void trackBarChange(TrackBar* bar, QLineEdit* box, int32_t& field);
    void radioChange(RadioButton* button, int32_t& field, int32_t value);
    void preset(int index);
    void adoptFrame();
    // Moves a window that would open off every screen onto the nearest one.
    void placeOnScreen();
    QSize frameExtra() const;
    // The part of the window that none of its children paints into.

    QString settingsPath_;
    WindowPlacement stored_;  // the placement as the settings file gave it
    std::unique_ptr<RandomSource> random_;
    std::unique_ptr<PainterCanvas> canvas_;         // the picture as the screen shows it
    std::unique_ptr<PainterCanvas> pictureCanvas_;  // the picture bitmap when that is scaled
    double screenScale_ = 1.0;                      // the last pass's scale
    bool pictureStale_ = false;                     // pictureCanvas_ is not yet the last pass
    // The last pass at scale 1 when the screen's picture is scaled (at scale 1 the screen's
    // canvas keeps it).
    RecordingCanvas scaledPass_;
    // Where the last pass drew into the screen's picture, and that picture's size (none while
    // unknown).
    QString treeName_;
    QString saveTreeMemNum_;
    int64_t passCount_ = 0;
    uint64_t shownSeed_ = 0;
    std::optional<uint64_t> heldSeed_;
    QUndoStack* undoStack_ = nullptr;
    int stepDepth_ = 0;
    bool stepByUser_ = false;
    TreeState stepStart_;
    bool inPaint_ = false;
    bool inRepaintCycle_ = false;  // the window is handling one update request
    bool passInCycle_ = false;     // this cycle's pass has run
    bool framed_ = false;          // the window manager's frame has been taken into the sizes
    bool shownOnce_ = false;
    PassFrame lastFrame_;
    std::unique_ptr<PictureMenu> pictureMenu_;
};

// The one main window.
extern TForm1* Form1;

}  // namespace ramelo
