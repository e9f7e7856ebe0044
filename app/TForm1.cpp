// The main window's members, grouped under the banners below (construction, window sizes,
// window events, undo and redo, the drawing pass, the control panel). They stay in one file
// because they share the window's few fields and its one order of events; the panel's widgets
// are built in Components.cpp and the placement rules live in ScreenPlacement.cpp.

#include "app/TForm1.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QUndoCommand>
#include <QUndoStack>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "app/ScreenPlacement.h"
#include "dialogs/About.h"
#include "dialogs/Favourites.h"
#include "dialogs/UiSeam.h"
#include "settings/Settings.h"
#include "tree/ScaledCanvas.h"
#include "tree/TreeDrawer.h"
#include "widgets/CornerButton.h"

namespace ramelo {

TForm1* Form1 = nullptr;

namespace {

constexpr int kMinWidth = 800;
constexpr int kMinHeight = 600;
constexpr int kCornerRadius = 11;
constexpr int kLargestStoredSide = 4096;
// The title bar's height before the window manager has told the frame.
constexpr int kNominalTitleHeight = 24;

int roundInt(long double x) {
    const int64_t r = Round(x);
    return static_cast<int>(
        std::clamp<int64_t>(r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The grow limit: MaxNB, or MaxNB - 5 for three-way division, never below 0 (a negative limit
// would set a negative number of levels, which the file would then keep).
int32_t growLimit(int32_t maxNB, int32_t nd) {
    return static_cast<int32_t>(std::max<int64_t>(int64_t{maxNB} - (nd == 3 ? 5 : 0), 0));
}

// A box that shows a value; only the program writes it. Read-only, so that neither the context
// menu (Cut, Paste, Delete), nor a middle-click paste, nor a drop, nor a key can change it.
QLineEdit* valueBox(QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
    auto* box = new ValueBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, w, 22);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFocusPolicy(Qt::NoFocus);
    box->setReadOnly(true);
    box->setAcceptDrops(false);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* l = new Caption(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(false);
    l->move(x, y);
    l->adjustSize();  // auto-sized to its text
    return l;
}

TrackBar* trackBar(QWidget* parent, const char* name, int y, float min, float max, float value) {
    auto* bar = new TrackBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(222, y, 126, 19);
    bar->setRange(min, max);
    bar->setValue(value);
    return bar;
}

QFrame* panel(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* p = new Frame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    p->setGeometry(x, y, w, h);
    return p;
}

template <class Button>
Button* place(Button* b, const char* name, int x, int y, int w, int h) {
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    return b;
}

}  // namespace

// One step of the undo history: the state before a change and the state after it.
class TForm1::TreeStep : public QUndoCommand {
  public:
    TreeStep(TForm1& window, TreeState before, TreeState after)
        : window_(window), before_(std::move(before)), after_(std::move(after)) {}

    void undo() override {
        // Redo brings back the tree that is on screen now (a redrawn one, perhaps).
        after_.seed = window_.shownSeed_;
        window_.restore(before_);
    }
    void redo() override {
        if (pushed_) {
            pushed_ = false;  // pushed after the change was made: nothing to do yet
            return;
        }
        window_.restore(after_);
    }

  private:
    TForm1& window_;
    TreeState before_;
    TreeState after_;
    bool pushed_ = true;
};

TForm1::TForm1() : TForm1(settingsFilePath()) {}

TForm1::TForm1(const QString& settingsPath, std::unique_ptr<RandomSource> random)
    : settingsPath_(settingsPath),
      random_(random ? std::move(random)
                     : std::make_unique<SeededRandom>(SeededRandom::clockSeed())),
      canvas_(std::make_unique<PainterCanvas>()),
      pictureCanvas_(std::make_unique<PainterCanvas>()) {
    buildComponents();
    connectHandlers();
    Form1 = this;
    FormCreate();
    // The resize that follows creation, while the window is still hidden.
    guarded(this, [this] { FormResize(); });
    placeOnScreen();

    // The history starts with the window as it opens.
    undoStack_ = new QUndoStack(this);
    undoStack_->setUndoLimit(kUndoLimit);
    pictureMenu_ = std::make_unique<PictureMenu>(*this, [this] { return lastFrame_; });
    addShortcuts();
}

void TForm1::addShortcuts() {
    const auto add = [this](const QList<QKeySequence>& keys, void (TForm1::*run)()) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        addAction(action);
        connect(action, &QAction::triggered, this,
                [this, run] { guarded(this, [&] { (this->*run)(); }); });
    };
    add({QKeySequence(Qt::CTRL | Qt::Key_Z)}, &TForm1::Undo);
    add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
        &TForm1::Redo);
    add({QKeySequence(Qt::CTRL | Qt::Key_S)}, &TForm1::savePictureKey);
    add({QKeySequence(Qt::CTRL | Qt::Key_C)}, &TForm1::copyPictureKey);
    // Closing runs the exit save, as closing through the window system does.
    add({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)},
        &TForm1::closeKey);
    add({QKeySequence(Qt::Key_F1)}, &TForm1::Image2Click);
}

void TForm1::savePictureKey() {
    pictureMenu_->savePicture();
}

void TForm1::copyPictureKey() {
    pictureMenu_->copyPicture();
}

void TForm1::closeKey() {
    close();
}

TForm1::~TForm1() {
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::buildComponents() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Ramelo for MacOSX"));
    resize(777, 436);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setWindowIcon(emblemIcon());

    // The window paints its own background (see paintEvent), so that the picture is not first
    // covered by it on every repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Image1 = new ImageView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 497, 143);
    Image1->setImageSource(&canvas_->image());
    Image1->setOpaqueImage(true);  // the canvas's background is opaque white

    Panel2 = panel(this, "Panel2", 16, 248, 737, 161);

    // The six parameter rows: an unnamed label holding the row labels, value boxes, track bars.
    auto* rows = new QLabel(Panel2);
    rows->setGeometry(50, 10, 120, 145);
    Label1 = label(rows, "Label1", tr("幹の太さ"), 0, 0);
    Label2 = label(rows, "Label2", tr("幹の長さ"), 0, 25);
    Label3 = label(rows, "Label3", tr("左右の枝の長さ(%)"), 0, 50);
    Label4 = label(rows, "Label4", tr("次の枝の角度"), 0, 75);
    Label5 = label(rows, "Label5", tr("次の角度の変化(%)"), 0, 100);
    Label6 = label(rows, "Label6", tr("真ん中の枝長(%)"), 0, 125);

    EditTW = valueBox(Panel2, "EditTW", QStringLiteral("20"), 180, 7, 37);
    EditTL = valueBox(Panel2, "EditTL", QStringLiteral("120"), 180, 32, 37);
    EditBL = valueBox(Panel2, "EditBL", QStringLiteral("75"), 180, 57, 37);
    EditBW = valueBox(Panel2, "EditBW", QStringLiteral("30"), 180, 82, 37);
    EditGR = valueBox(Panel2, "EditGR", QStringLiteral("92.0"), 180, 107, 37);
    EditCBL = valueBox(Panel2, "EditCBL", QStringLiteral("115"), 180, 132, 37);
    // The spread's change reaches "150.0", a digit more than the box was drawn for.
    static_cast<ValueBox*>(EditGR)->fitText(formatGR(150));

    TrackBarTW = trackBar(Panel2, "TrackBarTW", 10, 1, 60, 20);
    TrackBarTL = trackBar(Panel2, "TrackBarTL", 35, 3, 400, 120);
    TrackBarBL = trackBar(Panel2, "TrackBarBL", 60, 10, 150, 75);
    TrackBarBW = trackBar(Panel2, "TrackBarBW", 85, 1, 150, 30);
    TrackBarGR = trackBar(Panel2, "TrackBarGR", 110, 500, 1500, 920);
    TrackBarCBL = trackBar(Panel2, "TrackBarCBL", 135, 10, 300, 115);

    // Option groups.
    Panel1 = panel(Panel2, "Panel1", 356, 8, 141, 45);
    RadioButtonLF = place(new RadioButton(tr("緑葉"), QStringLiteral("1"), Panel1), "RadioButtonLF",
                          1, 3, 68, 19);
    RadioButtonLF2 = place(new RadioButton(tr("紅葉"), QStringLiteral("1"), Panel1),
                           "RadioButtonLF2", 72, 3, 64, 19);
    RadioButtonFW = place(new RadioButton(tr("花"), QStringLiteral("1"), Panel1), "RadioButtonFW",
                          1, 23, 63, 19);
    CheckBoxLFOn = place(new CheckBox(tr("付ける"), Panel1), "CheckBoxLFOn", 73, 23, 65, 19);
    CheckBoxBLV = place(new CheckBox(tr("長さのゆらぎ"), Panel2), "CheckBoxBLV", 353, 56, 98, 19);
    CheckBoxBWV =
        place(new CheckBox(tr("広がりのゆらぎ"), Panel2), "CheckBoxBWV", 353, 76, 105, 19);
    CheckBoxRD = place(new CheckBox(tr("時々枝が折れる"), Panel2), "CheckBoxRD", 460, 56, 119, 19);
    CheckBoxWB = place(new CheckBox(tr("枝がくねる"), Panel2), "CheckBoxWB", 460, 76, 120, 19);
    Panel3 = panel(Panel2, "Panel3", 356, 99, 232, 24);
    RadioButton2Div = place(new RadioButton(tr("枝2本"), QStringLiteral("2"), Panel3),
                            "RadioButton2Div", 3, 3, 65, 19);
    RadioButton3Div = place(new RadioButton(tr("枝3本"), QStringLiteral("2"), Panel3),
                            "RadioButton3Div", 72, 3, 65, 19);
    RadioButtonLR = place(new RadioButton(tr("左右交互"), QStringLiteral("2"), Panel3),
                          "RadioButtonLR", 142, 3, 78, 19);
    Panel4 = panel(Panel2, "Panel4", 356, 130, 232, 24);
    RadioButtonUp = place(new RadioButton(tr("枝上向き"), QStringLiteral("3"), Panel4),
                          "RadioButtonUp", 3, 3, 81, 19);
    RadioButtonDown = place(new RadioButton(tr("下向き"), QStringLiteral("3"), Panel4),
                            "RadioButtonDown", 86, 3, 70, 19);
    RadioButtonNorm = place(new RadioButton(tr("普通"), QStringLiteral("3"), Panel4),
                            "RadioButtonNorm", 160, 3, 61, 19);

    // The rest of the panel.
    Image2 = new ImageView(Panel2);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(8, 8, 33, 33);
    Image2->setOwnImage(emblemImage(32));
    EditNB = valueBox(Panel2, "EditNB", QStringLiteral("0"), 502, 17, 33);
    CornerButtonDraw = place(new CornerButton(tr("枝を増やす"), kCornerRadius, Panel2),
                             "CornerButtonDraw", 542, 5, 113, 24);
    CornerButtonBack = place(new CornerButton(tr("枝を減らす"), kCornerRadius, Panel2),
                             "CornerButtonBack", 542, 32, 113, 24);
    CornerButtonRedraw = place(new CornerButton(tr("書き直す"), kCornerRadius, Panel2),
                               "CornerButtonRedraw", 660, 18, 70, 22);
    Label7 = label(Panel2, "Label7", tr("プリセット："), 595, 65);
    Button1 = place(new PushButton(QStringLiteral("A"), Panel2), "Button1", 600, 82, 28, 22);
    Button2 = place(new PushButton(QStringLiteral("B"), Panel2), "Button2", 632, 82, 28, 22);
    Button3 = place(new PushButton(QStringLiteral("C"), Panel2), "Button3", 664, 82, 28, 22);
    Button4 = place(new PushButton(QStringLiteral("D"), Panel2), "Button4", 696, 82, 28, 22);
    Label8 = label(Panel2, "Label8", tr("ユーザ設定："), 594, 114);
    CornerButtonOption = place(new CornerButton(tr("保存／読み込み"), kCornerRadius, Panel2),
                               "CornerButtonOption", 602, 131, 120, 22);
    describeControls();
}

void TForm1::describeControls() {
    // What each control does, in one line with its range, for its tooltip; the rows' labels and
    // value boxes say what their track bar says.
    struct Row {
        QLabel* label;
        QLineEdit* box;
        TrackBar* bar;
        QString name;
        QString help;
    };
    const Row rows[] = {
        {Label1, EditTW, TrackBarTW, tr("Trunk width"), tr("Trunk width, 1 to 60 pixels")},
        {Label2, EditTL, TrackBarTL, tr("Trunk length"), tr("Trunk length, 3 to 400 pixels")},
        {Label3, EditBL, TrackBarBL, tr("Side-branch length"),
         tr("Side-branch length, 10 to 150 per cent of the branch it grows from")},
        {Label4, EditBW, TrackBarBW, tr("Spread angle"), tr("Spread angle, 1 to 150 degrees")},
        {Label5, EditGR, TrackBarGR, tr("Change of the spread"),
         tr("Change of the spread from level to level, 50.0 to 150.0 per cent")},
        {Label6, EditCBL, TrackBarCBL, tr("Centre-branch length"),
         tr("Centre-branch length, 10 to 300 per cent of a side branch")},
    };
    for (const Row& r : rows) {
        r.label->setToolTip(r.help);
        r.box->setToolTip(r.help);
        r.bar->setToolTip(r.help);
        r.bar->setAccessibleName(r.name);
        r.box->setAccessibleName(tr("%1 value").arg(r.name));
    }
    TrackBarGR->setValueText(
        [](float v) { return formatGR(static_cast<long double>(Round(v)) / 10); });
    EditNB->setToolTip(tr("Number of levels, 0 to the growth limit"));
    EditNB->setAccessibleName(tr("Number of levels"));

    RadioButtonLF->setToolTip(tr("Green leaves at the tips"));
    RadioButtonLF2->setToolTip(tr("Autumn leaves at the tips"));
    RadioButtonFW->setToolTip(tr("Flowers at the tips"));
    CheckBoxLFOn->setToolTip(tr("Leaves or flowers at the tips, on or off"));
    CheckBoxBLV->setToolTip(tr("Each branch length varies a little at random"));
    CheckBoxBWV->setToolTip(tr("Each spread angle varies a little at random"));
    CheckBoxRD->setToolTip(tr("Now and then a side branch grows only one level more"));
    CheckBoxWB->setToolTip(tr("Every branch winds as a random curve"));
    RadioButton2Div->setToolTip(tr("Two branches at each fork"));
    RadioButton3Div->setToolTip(tr("Three branches at each fork, 5 levels fewer at most"));
    RadioButtonLR->setToolTip(tr("A centre branch and one side branch, left and right by turns"));
    RadioButtonUp->setToolTip(tr("Branches turn upwards"));
    RadioButtonDown->setToolTip(tr("Branches turn downwards"));
    RadioButtonNorm->setToolTip(tr("Branches keep their spread"));
    CornerButtonDraw->setToolTip(tr("One level more, up to the growth limit (or the wheel up)"));
    CornerButtonBack->setToolTip(tr("One level fewer, down to 0 (or the wheel down)"));
    CornerButtonRedraw->setToolTip(tr("Draw the tree again, anew where a random option is on"));
    for (QPushButton* b : {Button1, Button2, Button3, Button4}) {
        b->setToolTip(tr("Preset tree %1").arg(b->text()));
        b->setAccessibleName(tr("Preset %1").arg(b->text()));
    }
    CornerButtonOption->setToolTip(tr("Favourite trees, and saving the picture to a file"));
    Image2->setClickable(true);
    Image2->setToolTip(tr("About Ramelo"));
    Image2->setAccessibleName(tr("About Ramelo"));
    Image1->setAccessibleName(tr("Tree picture"));
    Image1->setDescription([this] { return pictureDescription(); });

    // The Tab order: the emblem, the six rows top to bottom, then the options and the buttons,
    // each block row by row.
    QWidget* order[] = {Image2,
                        TrackBarTW,
                        TrackBarTL,
                        TrackBarBL,
                        TrackBarBW,
                        TrackBarGR,
                        TrackBarCBL,
                        RadioButtonLF,
                        RadioButtonLF2,
                        RadioButtonFW,
                        CheckBoxLFOn,
                        CheckBoxBLV,
                        CheckBoxRD,
                        CheckBoxBWV,
                        CheckBoxWB,
                        RadioButton2Div,
                        RadioButton3Div,
                        RadioButtonLR,
                        RadioButtonUp,
                        RadioButtonDown,
                        RadioButtonNorm,
                        CornerButtonDraw,
                        CornerButtonRedraw,
                        CornerButtonBack,
                        Button1,
                        Button2,
                        Button3,
                        Button4,
                        CornerButtonOption};
    for (size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

QString TForm1::pictureDescription() const {
    QString division;
    switch (P.ND) {
        case 1:
            division = tr("alternating");
            break;
        case 3:
            division = tr("three-way");
            break;
        default:
            division = tr("two-way");
            break;
    }
    if (P.NB == 1) {
        return tr("Tree, 1 level, %1").arg(division);
    }
    return tr("Tree, %1 levels, %2").arg(P.NB).arg(division);
}

void TForm1::connectHandlers() {
    // Every handler runs guarded: an exception shows an error box and the program goes on.
    // Each change is one step of the undo history.
    auto bind = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this, [this, handler] {
            guarded(this, [&] { asStep(true, [&] { (this->*handler)(); }); });
        });
    };
    // The two buttons that open a modal window change nothing themselves.
    auto bindModal = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { guarded(this, [&] { (this->*handler)(); }); });
    };
    // A whole drag of a thumb, and a click that moves a radio group's check (two changes), are
    // one step each.
    for (TrackBar* bar :
         {TrackBarTW, TrackBarTL, TrackBarBL, TrackBarBW, TrackBarGR, TrackBarCBL}) {
        connect(bar, &TrackBar::UserActionStarted, this, [this] { beginStep(true); });
        connect(bar, &TrackBar::UserActionEnded, this, [this] { endStep(); });
    }
    for (RadioButton* radio : findChildren<RadioButton*>()) {
        connect(radio, &RadioButton::UserActionStarted, this, [this] { beginStep(true); });
        connect(radio, &RadioButton::UserActionEnded, this, [this] { endStep(); });
    }
    bind(TrackBarTW, &TrackBar::Change, &TForm1::TrackBarTWChange);
    bind(TrackBarTL, &TrackBar::Change, &TForm1::TrackBarTLChange);
    bind(TrackBarBL, &TrackBar::Change, &TForm1::TrackBarBLChange);
    bind(TrackBarBW, &TrackBar::Change, &TForm1::TrackBarBWChange);
    bind(TrackBarGR, &TrackBar::Change, &TForm1::TrackBarGRChange);
    bind(TrackBarCBL, &TrackBar::Change, &TForm1::TrackBarCBLChange);
    bind(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    bind(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    bind(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    bind(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    bind(RadioButton2Div, &RadioButton::Change, &TForm1::RadioButton2DivChange);
    bind(RadioButton3Div, &RadioButton::Change, &TForm1::RadioButton3DivChange);
    bind(RadioButtonLR, &RadioButton::Change, &TForm1::RadioButtonLRChange);
    bind(RadioButtonUp, &RadioButton::Change, &TForm1::RadioButtonUpChange);
    bind(RadioButtonDown, &RadioButton::Change, &TForm1::RadioButtonDownChange);
    bind(RadioButtonNorm, &RadioButton::Change, &TForm1::RadioButtonNormChange);
    bind(RadioButtonLF, &RadioButton::Change, &TForm1::RadioButtonLFChange);
    bind(RadioButtonLF2, &RadioButton::Change, &TForm1::RadioButtonLF2Change);
    bind(RadioButtonFW, &RadioButton::Change, &TForm1::RadioButtonFWChange);
    bind(CheckBoxBLV, &CheckBox::Change, &TForm1::CheckBoxBLVChange);
    bind(CheckBoxBWV, &CheckBox::Change, &TForm1::CheckBoxBWVChange);
    bind(CheckBoxRD, &CheckBox::Change, &TForm1::CheckBoxRDChange);
    bind(CheckBoxWB, &CheckBox::Change, &TForm1::CheckBoxWBChange);
    bind(CheckBoxLFOn, &CheckBox::Change, &TForm1::CheckBoxLFOnChange);
    bindModal(Image2, &ImageView::clicked, &TForm1::Image2Click);
    connect(Image1, &ImageView::dragStarted, this,
            [this] { guarded(this, [this] { pictureMenu_->drag(); }); });
    bindModal(CornerButtonOption, &QPushButton::clicked, &TForm1::CornerButtonOptionClick);
    bind(CornerButtonDraw, &QPushButton::clicked, &TForm1::CornerButtonDrawClick);
    bind(CornerButtonBack, &QPushButton::clicked, &TForm1::CornerButtonBackClick);
    bind(CornerButtonRedraw, &QPushButton::clicked, &TForm1::CornerButtonRedrawClick);
}

// ---------------------------------------------------------------- window sizes

QMargins TForm1::frameMargins() const {
    const QWindow* handle = windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QSize TForm1::frameExtra() const {
    if (!framed_) {
        return {0, 0};
    }
    const QMargins m = frameMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

int TForm1::Left() const {
    return x();
}
int TForm1::Top() const {
    return y();
}
int TForm1::Width() const {
    return width() + frameExtra().width();
}
int TForm1::Height() const {
    return height() + frameExtra().height();
}
void TForm1::setLeft(int v) {
    move(v, y());
}
void TForm1::setTop(int v) {
    move(x(), v);
}
void TForm1::setWidth(int v) {
    resize(std::max(0, v - frameExtra().width()), height());
}
void TForm1::setHeight(int v) {
    resize(width(), std::max(0, v - frameExtra().height()));
}

std::vector<QRect> TForm1::screenAreas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(screen->availableGeometry());
    }
    return areas;
}

bool TForm1::canPlaceWindows() const {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TForm1::placeOnScreen() {
    // A placement stored while another monitor was attached may lie off every screen now, and a
    // size stored on a larger desktop may not fit this one.
    const int title = framed_ ? frameMargins().top() : kNominalTitleHeight;
    const std::vector<QRect> screens = screenAreas();
    if (!canPlaceWindows()) {
        // Only the size is the program's to choose: it fits the screen the window opens on.
        if (screens.empty()) {
            return;
        }
        const QRect frame(screens.front().topLeft(), QSize(Width(), Height()));
        const QRect placed =
            placeOnScreens(frame, {screens.front()}, title, QSize(kMinWidth, kMinHeight));
        setWidth(placed.width());
        setHeight(placed.height());
        return;
    }
    const QRect frame(Left(), Top(), Width(), Height());
    const QRect placed = placeOnScreens(frame, screens, title, QSize(kMinWidth, kMinHeight));
    if (placed == frame) {
        return;
    }
    move(placed.topLeft());
    setWidth(placed.width());
    setHeight(placed.height());
}

QSize TForm1::largestStoredSize() {
    QSize desktop(0, 0);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        desktop = s->virtualSize();
    }
    return desktop.expandedTo(QSize(kLargestStoredSide, kLargestStoredSide));
}

void TForm1::adoptFrame() {
    // Until a window manager frames the window its outer size is its client size. Once the
    // frame is known, shrink the client area so that the outer size stays what was set.
    if (framed_ || frameMargins().isNull()) {
        return;
    }
    const QSize outer = size();
    framed_ = true;
    const QSize extra = frameExtra();
    // The window manager is told the minimum too, in client terms so that the outer size
    // (frame included) stays at least 800 x 600: a frame dragged with the mouse then stops there,
    // rather than the manager holding a smaller size that the resize handler cannot undo while
    // the drag lasts.
    setMinimumSize(std::max(0, kMinWidth - extra.width()),
                   std::max(0, kMinHeight - extra.height()));
    resize(std::max(0, outer.width() - extra.width()),
           std::max(0, outer.height() - extra.height()));
}

bool TForm1::event(QEvent* e) {
    if (e->type() == QEvent::UpdateRequest) {
        // One repaint of the window: Qt may split it into several paint events (one per
        // dirty area); together they are one paint and run one pass.
        inRepaintCycle_ = true;
        passInCycle_ = false;
        const bool handled = QWidget::event(e);
        inRepaintCycle_ = false;
        return handled;
    }
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            adoptFrame();
            break;
        default:
            break;
    }
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::Show && !shownOnce_) {
        // The resize layout is in force from the first showing on, reported or not.
        shownOnce_ = true;
        guarded(this, [this] { FormResize(); });
    }
    return handled;
}

// ---------------------------------------------------------------- window events

void TForm1::FormCreate() {
    setWindowTitle(tr("Ramelo for Windows"));

    WindowPlacement placement;
    const TreeParams before = P;
    try {
        startupLoad(settingsPath_, placement, P);
    } catch (const std::bad_alloc&) {
        // Nothing of the file is taken: the window opens as on a first start. The file is only
        // read here, so it stays as it is.
        placement = WindowPlacement{};
        P = before;
        ui().error(this, tr("Not enough memory to read the settings file %1. The window opens "
                            "with the default settings.")
                             .arg(QDir::toNativeSeparators(settingsPath_)));
    } catch (const std::exception& e) {
        // An unreadable value ends the load; the window opens with what was read.
        ui().error(this, QString::fromUtf8(e.what()));
    }
    stored_ = placement;
    if (canPlaceWindows()) {
        setLeft(placement.Left);
        setTop(placement.Top);
    }
    // A size from a hand-edited file beyond any screen would make a picture bitmap of that
    // size (gigabytes): no stored size exceeds the desktop, or 4096 where the desktop is smaller.
    const QSize cap = largestStoredSize();
    setWidth(std::min(placement.Width, cap.width()));
    setHeight(std::min(placement.Height, cap.height()));

    // Creation-time layout from the outer size.
    const int W = Width();
    const int H = Height();
    Panel2->move(roundInt((static_cast<long double>(W) - Panel2->width()) / 2), H - 191);
    Image1->resize(std::max(0, W), std::max(0, H - PassFrame::kHeightLess));

    canvas_->reset(W - PassFrame::kWidthLess, H - PassFrame::kHeightLess);
    SetController();
    Ramelo1();
}

void TForm1::FormResize() {
    const int CW = ClientWidth();
    const int CH = ClientHeight();
    const int PW = Panel2->width();
    const int PH = Panel2->height();
    Panel2->move(roundInt((static_cast<long double>(CW) - PW) / 2), CH - PH - 4);
    Image1->setGeometry(0, 0, CW, std::max(0, CH - PH - 8));
    // The minimum outer size; while shown, each change runs this handler again at once.
    if (Width() < kMinWidth) {
        setWidth(kMinWidth);
    }
    if (Height() < kMinHeight) {
        setHeight(kMinHeight);
    }
}

void TForm1::FormPaint() {
    Ramelo1();
}

void TForm1::FormClose() {
    // Where the window system places windows itself, the place in the file stays as it is.
    const bool placed = canPlaceWindows();
    const WindowPlacement placement{placed ? Left() : stored_.Left, placed ? Top() : stored_.Top,
                                    Width(), Height()};
    // A save refused for other reasons throws on to the error box of the close handler.
    for (;;) {
        try {
            exitSave(settingsPath_, placement, P);
            return;
        } catch (const SettingsLockedError& e) {
            // Another program has held the lock all the while a save may take: the user decides
            // whether to try again or to give up this window's settings.
            if (!ui().retryOrDiscard(this, lockedText(e))) return;
        } catch (const std::bad_alloc&) {
            ui().error(this, tr("Not enough memory to save the settings file %1. The file was "
                                "left as it was.")
                                 .arg(QDir::toNativeSeparators(settingsPath_)));
            return;
        }
    }
}

QString TForm1::lockedText(const SettingsLockedError& e) const {
    const QString file = QDir::toNativeSeparators(settingsPath_);
    QString holder;
    if (e.pid() > 0 && !e.host().isEmpty()) {
        holder = tr("%1 (process %2 on %3)")
                     .arg(e.program().isEmpty() ? tr("another program") : e.program())
                     .arg(e.pid())
                     .arg(e.host());
    } else {
        holder = tr("a lock file that names no program (%1)")
                     .arg(QDir::toNativeSeparators(settingsPath_ + QStringLiteral(".lock")));
    }
    return tr("The settings file %1 could not be saved: %2 holds its lock. Retry to save this "
              "window's settings again, or Discard them.")
        .arg(file, holder);
}

void TForm1::resizeEvent(QResizeEvent*) {
    guarded(this, [this] { FormResize(); });
}

void TForm1::paintEvent(QPaintEvent* event) {
    paintPass(event);
    // The background wherever this paint reaches, except where Image1 covers it wholly with
    // the picture.
    QRegion background = event->region();
    const QRect covered = Image1->coveredRect();
    if (!covered.isEmpty()) {
        background -= covered.translated(Image1->pos());
    }
    if (!background.isEmpty()) {
        QPainter painter(this);
        painter.setClipRegion(background);
        painter.fillRect(rect(), palette().brush(backgroundRole()));
    }
}

void TForm1::paintPass(QPaintEvent* event) {
    // The window paints before its children: the pass runs here, then Image1 shows its result.
    // A pass always reaches the screen whole, so only a paint that repaints the whole picture
    // area runs one; a paint of buttons, thumbs or the panel leaves the picture as it is.
    const QRect area = Image1->geometry() & rect();
    const QRegion& painted = event->region();
    if (area.isEmpty() || !painted.intersects(area)) {
        return;
    }
    if (!(QRegion(area) - painted).isEmpty()) {
        // Part of the picture area: it shows the last pass there, and the whole area is
        // repainted next, with the pass of that paint.
        Image1->update();
        return;
    }
    if (inRepaintCycle_ && passInCycle_) {
        return;  // a further area of the same repaint: the picture is already this paint's
    }
    passInCycle_ = true;
    inPaint_ = true;
    guarded(this, [this] { FormPaint(); });
    inPaint_ = false;
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A refused save is shown, and the window closes all the same: the user is never trapped.
    guarded(this, [this] { FormClose(); });
    event->accept();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    // The picture's menu: a right-click on the picture, or the Menu key anywhere in the window.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    if (!keyboard && !Image1->geometry().contains(event->pos())) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint at = keyboard ? Image1->mapToGlobal(Image1->rect().center()) : event->globalPos();
    guarded(this, [&] { pictureMenu_->popUp(at); });
}

void TForm1::wheelEvent(QWheelEvent* event) {
    event->accept();
    for (const TrackBar* bar :
         {TrackBarTW, TrackBarTL, TrackBarBL, TrackBarBW, TrackBarGR, TrackBarCBL}) {
        if (bar->isDragging()) {
            return;  // the thumb holds the mouse: the wheel belongs to it
        }
    }
    const int delta = event->angleDelta().y();
    guarded(this, [this, delta] { asStep(true, [&] { FormMouseWheel(delta); }); });
}

// ---------------------------------------------------------------- undo and redo

void TForm1::beginStep(bool byUser) {
    if (stepDepth_++ == 0) {
        stepStart_ = currentState();
        stepByUser_ = byUser;
    }
}

void TForm1::endStep() {
    if (stepDepth_ == 0 || --stepDepth_ > 0 || !undoStack_) {
        return;
    }
    // A step when the shape changed, or when a favourite brought a tree of its own.
    const bool shapeChanged = !P.sameShape(stepStart_.params);
    const bool otherTreeHeld = heldSeed_ && *heldSeed_ != stepStart_.seed;
    if (shapeChanged || otherTreeHeld) {
        undoStack_->push(new TreeStep(*this, stepStart_, currentState()));
    }
}

template <class F>
void TForm1::asStep(bool byUser, F&& change) {
    beginStep(byUser);
    struct Close {
        TForm1* window;
        ~Close() { window->endStep(); }
    } close{this};
    std::forward<F>(change)();
}

void TForm1::runAsStep(const std::function<void()>& change) {
    asStep(false, change);
}

void TForm1::restore(const TreeState& state) {
    // Within the restore the controls' handlers write back what is pushed; no step of their own.
    ++stepDepth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{stepDepth_};
    stepByUser_ = false;
    P.copyShapeFrom(state.params);
    SetController();
    // The handlers round GR to the track bar's thousandths: the step keeps the exact value.
    P.copyShapeFrom(state.params);
    heldSeed_ = state.seed;
    Ramelo1();
}

void TForm1::Undo() {
    // Not in the middle of a change (a drag of a thumb).
    if (stepDepth_ == 0) {
        undoStack_->undo();
    }
}

void TForm1::Redo() {
    if (stepDepth_ == 0) {
        undoStack_->redo();
    }
}

// ---------------------------------------------------------------- the drawing pass

void TForm1::Ramelo1() {
    PassFrame frame;
    frame.formWidth = Width();
    frame.formHeight = Height();
    frame.areaWidth = static_cast<float>(Image1->width());
    frame.areaHeight = static_cast<float>(Image1->height());
    lastFrame_ = frame;
    // Each pass draws from a generator of its own, seeded from the program's generator, so
    // that the seed alone makes the same tree again. A held seed (a favourite read back, an
    // undone step) is kept until the user changes something or redraws.
    if (stepDepth_ > 0 && stepByUser_) {
        heldSeed_.reset();
    }
    shownSeed_ = heldSeed_ ? *heldSeed_ : random_->NextSeed();
    SeededRandom passRandom(shownSeed_);
    // The pass's display list is its product: the screen's canvas keeps it and draws it as it
    // comes. On a high-density screen the tree is worked out at scale 1 into a list of its own,
    // which is drawn at the screen's device pixel ratio; the picture bitmap of the logical size
    // is drawn from that list when it is asked for (picture()).
    const double scale = pictureScale();
    if (scale == 1.0) {
        drawTree(P, frame, *canvas_, passRandom);
    } else {
        scaledPass_.clear();
        drawTree(P, frame, scaledPass_, passRandom);
        const DisplayList& pass = scaledPass_.list();
        ScaledCanvas scaled(*canvas_, scale);
        scaled.setStroke(pass.startStroke, pass.startWidth);
        scaled.setFill(pass.startFill);
        replayOps(pass.ops, scaled);
        scaled.finish();
    }
    screenScale_ = scale;
    pictureStale_ = scale != 1.0;
    Image1->setImageSource(
        &canvas_->image(),
        QSize(std::max(0, frame.pictureWidth()), std::max(0, frame.pictureHeight())), scale);
    ++passCount_;
    // Outside a paint the new picture is shown at the next paint of its area; a pass made by
    // a paint asks for none, so painting never feeds itself.
    if (!inPaint_) {
        update(Image1->geometry());
    }
}

double TForm1::pictureScale() const {
    const double ratio = devicePixelRatio();
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

const QImage& TForm1::picture() {
    if (screenScale_ == 1.0) {
        return canvas_->image();
    }
    if (pictureStale_) {
        // The last pass's operations at scale 1, from the canvas settings that pass started from.
        const DisplayList& pass = scaledPass_.list();
        pictureCanvas_->setStroke(pass.startStroke, pass.startWidth);
        pictureCanvas_->setFill(pass.startFill);
        replayOps(pass.ops, *pictureCanvas_);
        pictureCanvas_->finish();
        pictureStale_ = false;
    }
    return pictureCanvas_->image();
}

const DisplayList& TForm1::lastPass() const {
    return screenScale_ == 1.0 ? canvas_->displayList() : scaledPass_.list();
}

const QImage& TForm1::screenPicture() const {
    return canvas_->image();
}

// ---------------------------------------------------------------- control panel

QString TForm1::formatGR(long double percent) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3.1Lf", percent);
    QString text = QString::fromLatin1(buf);
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

void TForm1::SetController() {
    const int32_t keptNB = P.NB;
    P.NB = 0;  // the passes of the handlers below only clear the picture

    CheckBoxLFOn->setIsChecked(P.LFOn);

    if (P.LT == 1) {
        RadioButtonLF->setIsChecked(true);
    } else if (P.LT == 2) {
        RadioButtonFW->setIsChecked(true);
    } else if (P.LT == 3) {
        RadioButtonLF2->setIsChecked(true);
    }

    if (P.ND == 1) {
        RadioButtonLR->setIsChecked(true);
    } else if (P.ND == 3) {
        RadioButton3Div->setIsChecked(true);
    } else {
        RadioButton2Div->setIsChecked(true);
    }

    if (P.BDir == 1) {
        RadioButtonUp->setIsChecked(true);
    } else if (P.BDir == 2) {
        RadioButtonDown->setIsChecked(true);
    } else {
        RadioButtonNorm->setIsChecked(true);
    }

    CheckBoxBLV->setIsChecked(P.BLVar);
    CheckBoxBWV->setIsChecked(P.BWVar);
    CheckBoxRD->setIsChecked(P.RandDiv);
    CheckBoxWB->setIsChecked(P.WB);

    TrackBarTW->setValue(static_cast<float>(P.TW));
    TrackBarTL->setValue(static_cast<float>(P.TL));
    TrackBarBL->setValue(static_cast<float>(P.BL));
    TrackBarBW->setValue(static_cast<float>(P.BW));
    TrackBarGR->setValue(static_cast<float>(Round(P.GR * 1000)));
    TrackBarCBL->setValue(static_cast<float>(P.CBL));

    EditTW->setText(QString::number(P.TW));
    EditTL->setText(QString::number(P.TL));
    EditBL->setText(QString::number(P.BL));
    EditBW->setText(QString::number(P.BW));
    EditGR->setText(formatGR(P.GR * 100));
    EditCBL->setText(QString::number(P.CBL));

    P.NB = keptNB;
    EditNB->setText(QString::number(P.NB));
}

void TForm1::trackBarChange(TrackBar* bar, QLineEdit* box, int32_t& field) {
    const int32_t v = static_cast<int32_t>(Round(bar->Value()));
    field = v;
    box->setText(QString::number(v));
    Ramelo1();
}

void TForm1::TrackBarTWChange() {
    trackBarChange(TrackBarTW, EditTW, P.TW);
}
void TForm1::TrackBarTLChange() {
    trackBarChange(TrackBarTL, EditTL, P.TL);
}
void TForm1::TrackBarBLChange() {
    trackBarChange(TrackBarBL, EditBL, P.BL);
}
void TForm1::TrackBarBWChange() {
    trackBarChange(TrackBarBW, EditBW, P.BW);
}
void TForm1::TrackBarCBLChange() {
    trackBarChange(TrackBarCBL, EditCBL, P.CBL);
}

void TForm1::TrackBarGRChange() {
    const long double v = TrackBarGR->Value();
    P.GR = v / 1000;
    EditGR->setText(formatGR(static_cast<long double>(Round(v)) / 10));
    Ramelo1();
}

void TForm1::CheckBoxLFOnChange() {
    P.LFOn = CheckBoxLFOn->IsChecked();
    Ramelo1();
}
void TForm1::CheckBoxBLVChange() {
    P.BLVar = CheckBoxBLV->IsChecked();
    Ramelo1();
}
void TForm1::CheckBoxBWVChange() {
    P.BWVar = CheckBoxBWV->IsChecked();
    Ramelo1();
}
void TForm1::CheckBoxRDChange() {
    P.RandDiv = CheckBoxRD->IsChecked();
    Ramelo1();
}
void TForm1::CheckBoxWBChange() {
    P.WB = CheckBoxWB->IsChecked();
    Ramelo1();
}

void TForm1::radioChange(RadioButton* button, int32_t& field, int32_t value) {
    if (button->IsChecked()) {
        field = value;
    }
    Ramelo1();
}

void TForm1::RadioButtonLFChange() {
    radioChange(RadioButtonLF, P.LT, 1);
}
void TForm1::RadioButtonFWChange() {
    radioChange(RadioButtonFW, P.LT, 2);
}
void TForm1::RadioButtonLF2Change() {
    radioChange(RadioButtonLF2, P.LT, 3);
}
void TForm1::RadioButtonLRChange() {
    radioChange(RadioButtonLR, P.ND, 1);
}
void TForm1::RadioButton2DivChange() {
    radioChange(RadioButton2Div, P.ND, 2);
}
void TForm1::RadioButtonUpChange() {
    radioChange(RadioButtonUp, P.BDir, 1);
}
void TForm1::RadioButtonDownChange() {
    radioChange(RadioButtonDown, P.BDir, 2);
}
void TForm1::RadioButtonNormChange() {
    radioChange(RadioButtonNorm, P.BDir, 0);
}

void TForm1::RadioButton3DivChange() {
    if (RadioButton3Div->IsChecked()) {
        P.ND = 3;
        const int32_t limit = growLimit(P.MaxNB, 3);
        if (P.NB > limit) {
            P.NB = limit;
            EditNB->setText(QString::number(P.NB));
        }
    }
    Ramelo1();
}

void TForm1::CornerButtonDrawClick() {
    const int32_t limit = growLimit(P.MaxNB, P.ND);
    P.NB = P.NB < limit ? P.NB + 1 : limit;
    EditNB->setText(QString::number(P.NB));
    Ramelo1();
}

void TForm1::CornerButtonBackClick() {
    if (P.NB <= 0) {
        return;
    }
    P.NB -= 1;
    EditNB->setText(QString::number(P.NB));
    Ramelo1();
}

void TForm1::CornerButtonRedrawClick() {
    Ramelo1();
}

void TForm1::FormMouseWheel(int wheelDelta) {
    if (wheelDelta > 0) {
        CornerButtonDrawClick();
    } else if (wheelDelta < 0) {
        CornerButtonBackClick();
    }
}

void TForm1::preset(int index) {
    applyPreset(P, index);
    SetController();
    Ramelo1();
}

void TForm1::Button1Click() {
    preset(0);
}
void TForm1::Button2Click() {
    preset(1);
}
void TForm1::Button3Click() {
    preset(2);
}
void TForm1::Button4Click() {
    preset(3);
}

void TForm1::CornerButtonOptionClick() {
    showFavouritesDialog(*this);
}

void TForm1::Image2Click() {
    showAboutBox(this);
}

}  // namespace ramelo
