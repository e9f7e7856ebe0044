// The main window: start-up, outer and client sizes, layout, minimum size, painting, closing.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>
#include <QtTest/QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "raster/PainterCanvas.h"
#include "tests/app/AppFixture.h"
#include "tree/DisplayList.h"
#include "tree/ScaledCanvas.h"

using namespace Qt::Literals::StringLiterals;

namespace ramelo::test {
namespace {

using MainWindow = AppTest;

TEST_F(MainWindow, OpensWithDefaultsWithoutSettingsFile) {
    FramedForm w(iniPath());
    EXPECT_EQ(Form1, &w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ramelo for Windows"));
    EXPECT_EQ(w.Left(), 5);
    EXPECT_EQ(w.Top(), 5);
    EXPECT_EQ(w.Width(), 800);
    EXPECT_EQ(w.Height(), 600);
    // The first pass made a bitmap from the outer size: (800 - 4) x (600 - 198).
    EXPECT_EQ(w.picture().size(), QSize(796, 402));
    EXPECT_EQ(w.P, TreeParams{});
    EXPECT_TRUE(ui_.errors.empty());

    w.show();
    // Once framed, the outer size stays 800 x 600 and the client area is what the frame leaves.
    EXPECT_EQ(w.Width(), 800);
    EXPECT_EQ(w.Height(), 600);
    EXPECT_EQ(w.ClientWidth(), 784);
    EXPECT_EQ(w.ClientHeight(), 561);
    EXPECT_EQ(w.Panel2->pos(), QPoint(24, 396));
    EXPECT_EQ(w.Image1->geometry(), QRect(0, 0, 784, 392));
}

TEST_F(MainWindow, StartUpRunsOnePassPlusOnePerControlThatSetControllerChanges) {
    // Defaults against the design values: four track bars (TL, BW, GR, CBL), three radio
    // buttons and two check boxes change, each running its pass; then FormCreate's own pass.
    TForm1 w(iniPath());
    EXPECT_EQ(w.passCount(), 4 + 3 + 2 + 1);
}

TEST_F(MainWindow, ResizeLayoutFollowsClientSizeWithTiesToEven) {
    struct Case {
        int clientWidth;
        int clientHeight;
        QPoint panel;
        QSize picture;
    };
    const Case cases[] = {
        {784, 561, {24, 396}, {784, 392}},  // Round(23.5) = 24
        {786, 561, {24, 396}, {786, 392}},  // Round(24.5) = 24
        {788, 561, {26, 396}, {788, 392}},  // Round(25.5) = 26
        {1001, 700, {132, 535}, {1001, 531}},
    };
    FramedForm w(iniPath());
    w.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientWidth);
        w.resize(c.clientWidth, c.clientHeight);
        EXPECT_EQ(w.Panel2->pos(), c.panel);
        EXPECT_EQ(w.Image1->pos(), QPoint(0, 0));
        EXPECT_EQ(w.Image1->size(), c.picture);
        EXPECT_EQ(w.Panel2->size(), QSize(737, 161));
    }
}

TEST_F(MainWindow, OuterSizeBelowMinimumSnapsBackAndIsLaidOutAgain) {
    struct Case {
        QSize client;
        QSize outerAfter;
    };
    const Case cases[] = {
        {{700, 600}, {800, 639}},  // too narrow only
        {{900, 400}, {916, 600}},  // too low only
        {{300, 200}, {800, 600}},  // both
    };
    FramedForm w(iniPath());
    EXPECT_EQ(w.minimumSize(), QSize(0, 0)) << "no minimum before the frame is known";
    w.show();
    // The window manager gets the minimum as a size hint, in client terms: 800 x 600 less the
    // frame of 16 x 39.
    EXPECT_EQ(w.minimumSize(), QSize(784, 561));
    ASSERT_NE(w.windowHandle(), nullptr);
    EXPECT_EQ(w.windowHandle()->minimumSize(), QSize(784, 561));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.width());
        w.resize(c.client);
        EXPECT_EQ(QSize(w.Width(), w.Height()), c.outerAfter);
        // The inner run of the resize handler laid the window out for the raised size.
        EXPECT_EQ(w.Image1->width(), w.ClientWidth());
        EXPECT_EQ(w.Panel2->y(), w.ClientHeight() - 165);
    }
}

TEST_F(MainWindow, StoredPlacementIsAppliedAndAWidthOf500OpensAt800) {
    writeIni("[Window]\r\nLeft=40\r\nTop=30\r\nWidth=500\r\nHeight=650\r\n");
    FramedForm w(iniPath());
    // The creation handler laid out and drew for the stored 500; the hidden resize raised it.
    EXPECT_EQ(w.picture().size(), QSize(496, 452));
    EXPECT_EQ(w.Width(), 800);
    EXPECT_EQ(w.Height(), 650);
    showExposed(w);
    EXPECT_EQ(w.Left(), 40);
    EXPECT_EQ(w.Top(), 30);
    EXPECT_EQ(w.Width(), 800);
    EXPECT_EQ(w.Height(), 650);
    EXPECT_EQ(w.Panel2->pos(), QPoint(24, 446));  // client 784 x 611
    EXPECT_EQ(w.Image1->size(), QSize(784, 442));
    w.repaint();
    EXPECT_EQ(w.picture().size(), QSize(796, 452));
}

TEST_F(MainWindow, AStoredSizeBeyondAnyScreenIsCappedThenFitsTheScreen) {
    writeIni("[Window]\r\nWidth=20000\r\nHeight=30000\r\n");
    TForm1 w(iniPath());
    const QSize cap = TForm1::largestStoredSize();
    EXPECT_GE(cap.width(), 4096);
    EXPECT_LT(cap.width(), 20000);
    // The creation pass drew no larger than the cap; the window then opens on its screen.
    EXPECT_EQ(w.picture().size(), QSize(cap.width() - 4, cap.height() - 198));
    const QRect screen = TForm1::screenAreas().front();
    EXPECT_EQ(QRect(w.Left(), w.Top(), w.Width(), w.Height()), screen);
}

TEST_F(MainWindow, BitmapTakesTheOuterSizeAtTheNextPaint) {
    FramedForm w(iniPath());
    showExposed(w);
    w.resize(1000, 700);  // outer 1016 x 739
    EXPECT_EQ(w.picture().size(), QSize(796, 402)) << "the resize handler leaves the bitmap alone";
    w.repaint();
    EXPECT_EQ(w.picture().size(), QSize(1012, 541));
}

// Records the paint events of the window and of Image1, with the pass count each one saw.
class PaintLog : public QObject {
  public:
    PaintLog(TForm1& w) : w_(w) {
        w.installEventFilter(this);
        w.Image1->installEventFilter(this);
    }
    struct Entry {
        bool window;
        int64_t passesBefore;
    };
    std::vector<Entry> entries;
    QRegion lastPictureRegion;  // of Image1's last paint
    int count(bool window) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                              [window](auto& e) { return e.window == window; }));
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            entries.push_back({o == &w_, w_.passCount()});
            if (o != &w_) {
                lastPictureRegion = static_cast<QPaintEvent*>(e)->region();
            }
        }
        return false;
    }

  private:
    TForm1& w_;
};

// A repaint that includes the picture area runs one pass before the picture is drawn, however
// many paint events Qt splits it into, and asks for no further repaint; a repaint of anything
// else runs none, so the picture on screen is always the last pass.
TEST_F(MainWindow, OnlyARepaintOfThePictureAreaRunsAPassAndShowsIt) {
    TForm1 w(iniPath());
    showExposed(w);
    w.setWidth(1920);  // areas far apart: Qt paints them as separate paint events
    w.setHeight(1080);
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }

    struct Case {
        const char* what;
        std::function<void()> cause;
        int passes;
        bool picturePainted;
    };
    const Case cases[] = {
        {"window repaint", [&] { w.repaint(); }, 1, true},
        {"update of the window", [&] { w.update(); }, 1, true},
        {"update of the picture area alone", [&] { w.Image1->update(); }, 1, true},
        {"update of a button on the panel", [&] { w.Button1->update(); }, 0, false},
        {"a thumb and a check box",
         [&] {
             w.TrackBarBW->update();
             w.CheckBoxWB->update();
         },
         0, false},
        {"update of the panel", [&] { w.Panel2->update(); }, 0, false},
        // Qt paints the two areas as two paint events of the window within one repaint.
        {"picture area and a track bar together",
         [&] {
             w.update(w.Image1->geometry());
             w.TrackBarBW->update();
         },
         1, true},
        // Part of the picture: the whole area is repainted after it, with one pass.
        {"a corner of the picture area", [&] { w.update(QRect(10, 10, 40, 30)); }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaintLog log(w);
        const int64_t before = w.passCount();
        c.cause();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();  // a paint asks for no further one
        }
        EXPECT_EQ(w.passCount() - before, c.passes);
        ASSERT_FALSE(log.entries.empty());
        EXPECT_TRUE(log.entries.front().window) << "the window paints first";
        EXPECT_EQ(log.count(false) > 0, c.picturePainted);
        // The picture area is last painted after the last pass, and wholly.
        if (c.picturePainted) {
            EXPECT_EQ(log.entries.back().passesBefore, before + c.passes);
            EXPECT_EQ(log.lastPictureRegion, QRegion(w.Image1->rect()));
        }
    }
}

// The pointer wandering over the panel repaints buttons and check boxes as it enters and
// leaves them; that costs no pass, and the picture stays the tree that is on screen.
TEST_F(MainWindow, HoverOverThePanelRunsNoPass) {
    TForm1 w(iniPath());
    showExposed(w);
    ASSERT_TRUE(w.P.BLVar || w.P.BWVar) << "a random option is on by default";
    PaintLog log(w);
    const QImage shown = w.picture().copy();
    const int64_t before = w.passCount();
    for (QWidget* target : std::initializer_list<QWidget*>{
             w.Button1, w.Button2, w.CornerButtonRedraw, w.CheckBoxBLV, w.RadioButtonLF,
             w.TrackBarTW, w.CornerButtonOption, w.Button4}) {
        QTest::mouseMove(target);
        QApplication::processEvents();
    }
    QTest::mouseMove(w.Panel2, QPoint(1, 1));
    QApplication::processEvents();
    EXPECT_GT(log.entries.size(), 0u) << "hovering repainted nothing: the test shows nothing";
    EXPECT_EQ(log.count(false), 0) << "the picture area was not repainted";
    EXPECT_EQ(w.passCount(), before);
    EXPECT_EQ(w.picture(), shown);
}

TEST_F(MainWindow, AHandlersPassIsShownByOneRepaintThatRunsOneMorePass) {
    TForm1 w(iniPath());
    showExposed(w);
    struct Case {
        const char* what;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"redraw", [&] { w.CornerButtonRedraw->click(); }},
        {"track bar moved (the thumb repaints too)", [&] { w.TrackBarBW->setValue(40.5f); }},
        {"check box", [&] { w.CheckBoxWB->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaintLog log(w);
        const int64_t before = w.passCount();
        c.action();
        EXPECT_EQ(w.passCount() - before, 1);
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        EXPECT_EQ(w.passCount() - before, 2);
        EXPECT_GE(log.count(false), 1) << "the new picture reached the screen";
    }
}

TEST_F(MainWindow, RepaintsDrawANewTreeOnlyWhileARandomOptionIsOn) {
    TForm1 w(iniPath());
    showExposed(w);
    struct Case {
        bool BLVar, BWVar, RandDiv, WB;
        bool differs;
    };
    const Case cases[] = {
        {false, false, false, false, false},
        {true, false, false, false, true},
        {false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.BLVar << c.BWVar << c.RandDiv << c.WB);
        w.P.BLVar = c.BLVar;
        w.P.BWVar = c.BWVar;
        w.P.RandDiv = c.RandDiv;
        w.P.WB = c.WB;
        w.repaint();
        const QImage first = w.picture().copy();
        w.repaint();
        EXPECT_EQ(w.picture() != first, c.differs);
    }
}

TEST_F(MainWindow, PictureIsScaledByOneFactorAndCentred) {
    TForm1 w(iniPath());
    w.show();
    struct Case {
        QSize area;
        QRectF target;
    };
    // The bitmap is 796 x 402 until the next pass.
    const Case cases[] = {
        {{796, 402}, {0, 0, 796, 402}},
        {{1592, 500}, {(1592 - 990.05) / 2, 0, 990.05, 500}},  // height decides
        {{398, 402}, {0, (402 - 201) / 2.0, 398, 201}},        // width decides, smaller
        // Within four pixels of the area on both axes: pixel for pixel, on whole pixels.
        {{798, 405}, {1, 2, 796, 402}},
        {{800, 406}, {2, 2, 796, 402}},
        {{794, 401}, {-1, 0, 796, 402}},  // a few pixels larger: the edges are cut, not squeezed
        // Further off on either axis: scaled again.
        {{805, 420}, {0, (420 - 402 * 805 / 796.0) / 2, 805, 402 * 805 / 796.0}},
        {{800, 396}, {(800 - 796 * 396 / 402.0) / 2, 0, 796 * 396 / 402.0, 396}},
    };
    for (const Case& c : cases) {
        w.Image1->resize(c.area);
        const QRectF t = w.Image1->targetRect();
        EXPECT_NEAR(t.x(), c.target.x(), 0.01);
        EXPECT_NEAR(t.y(), c.target.y(), 0.01);
        EXPECT_NEAR(t.width(), c.target.width(), 0.01);
        EXPECT_NEAR(t.height(), c.target.height(), 0.01);
        EXPECT_NEAR(t.width() / 796, t.height() / 402, 1e-9);
    }
}

// One change in a sequence of them, and what it leaves queued handled.
struct Step {
    const char* what;
    std::function<void()> action;
};
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// A frame of one pixel a side, as openbox draws it: the picture area is wider than the picture.
class ThinFramedForm : public TForm1 {
  public:
    using TForm1::TForm1;

  protected:
    QMargins frameMargins() const override {
        return isVisible() ? QMargins(1, 21, 1, 1) : QMargins();
    }
};

// A frame that leaves the picture area a few pixels larger than the picture (2 x 3 here): the
// picture is shown at its own size, centred on whole pixels.
class SnugFramedForm : public TForm1 {
  public:
    using TForm1::TForm1;

  protected:
    QMargins frameMargins() const override {
        return isVisible() ? QMargins(1, 24, 1, 2) : QMargins();
    }
};

// What the picture area shows after every kind of change, in the window's own buffer, is what a
// paint of the whole last picture gives (a paint copies or scales only what changed since the
// picture was last shown whole there): the picture pixel for pixel at its own size (no frame),
// scaled down (a frame wider than the design's) or up (a narrower one), with the window's
// background around it. A grab of the window (a paint of its own, with a pass) shows it too.
TEST_F(MainWindow, ThePictureAreaShowsWhatAWholePaintOfTheLastPictureGives) {
    const auto opaque = [](const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); };
    // The area as a paint of the whole picture leaves it.
    const auto wholePaint = [&](TForm1& w) {
        QImage area(w.Image1->size(), QImage::Format_RGB32);
        QPainter painter(&area);
        painter.fillRect(area.rect(), w.palette().brush(w.backgroundRole()));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage& picture = w.screenPicture();
        painter.drawImage(w.Image1->targetRect(), picture, QRectF(picture.rect()));
        return area;
    };
    struct Kind {
        const char* what;
        std::function<std::unique_ptr<TForm1>(const QString&)> make;
        bool ownSize;
    };
    const Kind kinds[] = {
        {"no frame", [](const QString& ini) { return std::make_unique<TForm1>(ini); }, true},
        {"wide frame", [](const QString& ini) { return std::make_unique<FramedForm>(ini); }, false},
        {"thin frame", [](const QString& ini) { return std::make_unique<ThinFramedForm>(ini); },
         false},
        {"snug frame", [](const QString& ini) { return std::make_unique<SnugFramedForm>(ini); },
         true},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        std::unique_ptr<TForm1> form = kind.make(iniPath());
        TForm1& w = *form;
        showExposed(w);
        const Step steps[] = {
            {"preset D: winding, translucent colours, leaves", [&] { w.Button4->click(); }},
            {"window repaint", [&] { w.repaint(); }},
            {"a larger tree", [&] { w.Button1->click(); }},
            {"two passes before a paint",
             [&] {
                 w.CornerButtonRedraw->click();
                 w.TrackBarBW->setValue(33.5f);
             }},
            {"fewer levels: a small tree",
             [&] {
                 for (int i = 0; i < 6; ++i) {
                     w.CornerButtonBack->click();
                 }
             }},
            {"a corner of the picture area, then the rest", [&] { w.update(QRect(3, 3, 30, 20)); }},
            {"a larger window", [&] { w.resize(1100, 800); }},
            {"hidden and shown again",
             [&] {
                 w.hide();
                 w.CornerButtonDraw->click();
                 showExposed(w);
             }},
            {"a pass that draws nothing",
             [&] {
                 w.P.NB = 0;
                 w.CornerButtonRedraw->click();
             }},
            {"a tree again", [&] { w.Button3->click(); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.action();
            settle();
            ASSERT_EQ(w.Image1->coveredRect() == w.Image1->targetRect(), kind.ownSize);
            const QImage onScreen = opaque(w.screen()->grabWindow(w.winId()).toImage());
            EXPECT_EQ(onScreen.copy(w.Image1->geometry()), wholePaint(w));
        }
        const QImage grabbed = opaque(w.grab().toImage());
        EXPECT_EQ(grabbed.copy(w.Image1->geometry()), wholePaint(w));
    }
}

// Outside the picture, the window's buffer (where the window fills its background only where
// it no longer holds it) shows after every change what a grab gives, which paints everything.
TEST_F(MainWindow, AroundThePictureTheWindowShowsWhatAPaintOfEverythingGives) {
    // The window without its picture (a grab draws a new tree).
    const auto aroundPicture = [](const TForm1& w, const QImage& image) {
        QImage around = image.convertToFormat(QImage::Format_RGB32);
        QPainter(&around).fillRect(w.Image1->paintedRect().translated(w.Image1->pos()), Qt::black);
        return around;
    };
    for (const bool thin : {false, true}) {
        SCOPED_TRACE(thin ? "thin frame: the picture scaled" : "no frame");
        std::unique_ptr<TForm1> form = thin ? std::make_unique<ThinFramedForm>(iniPath())
                                            : std::make_unique<TForm1>(iniPath());
        TForm1& w = *form;
        showExposed(w);
        const Step steps[] = {
            {"as shown", [] {}},
            {"window repaints",
             [&] {
                 w.repaint();
                 w.repaint();
             }},
            {"the mouse over a button", [&] { QTest::mouseMove(w.Button2, QPoint(5, 5)); }},
            {"a larger window", [&] { w.resize(1100, 800); }},
            {"repainted at that size", [&] { w.repaint(); }},
            {"a smaller one", [&] { w.resize(820, 620); }},
            {"hidden and shown again",
             [&] {
                 w.hide();
                 showExposed(w);
             }},
            {"another background",
             [&] {
                 QPalette pal = w.palette();
                 pal.setColor(QPalette::Window, QColor(200, 230, 200));
                 w.setPalette(pal);
             }},
            {"repainted on it", [&] { w.repaint(); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.action();
            settle();
            const QImage onScreen = w.screen()->grabWindow(w.winId()).toImage();
            EXPECT_EQ(aroundPicture(w, onScreen), aroundPicture(w, w.grab().toImage()));
        }
    }
}

TEST_F(MainWindow, WheelOverAnyControlStepsTheLevelsOncePerEvent) {
    TForm1 w(iniPath());
    w.show();
    QWidget* targets[] = {&w,           w.Image1,     w.Image2,           w.Panel2,        w.Panel1,
                          w.TrackBarTW, w.TrackBarGR, w.CheckBoxBLV,      w.RadioButtonLF, w.EditTW,
                          w.EditNB,     w.Button1,    w.CornerButtonDraw, w.Label1};
    for (QWidget* t : targets) {
        SCOPED_TRACE(t->objectName().toStdString());
        w.P.NB = 5;
        int64_t passes = w.passCount();
        wheel(t, 120);
        EXPECT_EQ(w.P.NB, 6);
        EXPECT_EQ(w.passCount() - passes, 1);
        wheel(t, 15);  // a fraction of a notch is still one step
        EXPECT_EQ(w.P.NB, 7);
        wheel(t, -120);
        EXPECT_EQ(w.P.NB, 6);
        EXPECT_EQ(w.EditNB->text(), QStringLiteral("6"));
        passes = w.passCount();
        wheel(t, 0);
        EXPECT_EQ(w.P.NB, 6);
        EXPECT_EQ(w.passCount(), passes);
    }
}

TEST_F(MainWindow, WheelWhileAThumbIsHeldDoesNothing) {
    TForm1 w(iniPath());
    w.show();
    TrackBar* bar = w.TrackBarTL;
    const QPoint thumb(static_cast<int>(bar->xOfValue(bar->Value())), bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    ASSERT_TRUE(bar->isDragging());
    const int32_t nb = w.P.NB;
    const int64_t passes = w.passCount();
    wheel(bar, 120);
    wheel(w.CheckBoxBLV, 120);
    EXPECT_EQ(w.P.NB, nb);
    EXPECT_EQ(w.passCount(), passes);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    wheel(bar, 120);
    EXPECT_EQ(w.P.NB, nb + 1);
}

TEST_F(MainWindow, ClosingSavesPlacementAndParameters) {
    {
        FramedForm w(iniPath());
        w.show();
        w.move(60, 70);
        w.resize(784, 650);  // outer 800 x 689, within the offscreen screen
        w.P.TW = 33;
        w.close();
        EXPECT_TRUE(ui_.errors.empty());
    }
    const QByteArray ini = readIni();
    ASSERT_FALSE(ini.isEmpty()) << "no settings file written";
    TForm1 again(iniPath());
    EXPECT_EQ(again.Left(), 60);
    EXPECT_EQ(again.Top(), 70);
    EXPECT_EQ(again.Width(), 800);
    EXPECT_EQ(again.Height(), 689);
    EXPECT_EQ(again.P.TW, 33);
}

TEST_F(MainWindow, ARefusedSaveIsReportedAndTheWindowClosesAnyway) {
    // A settings path below a plain file can be written by nobody, root included.
    QFile blocker(dir_.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TForm1 w(dir_.filePath(QStringLiteral("plain/RAMELO1.ini")));
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("RAMELO1.ini")))
        << ui_.errors[0].toStdString();
}

TEST_F(MainWindow, AnExceptionInAHandlerShowsAnErrorAndTheProgramGoesOn) {
    TForm1 w(iniPath());
    w.show();
    ui_.throwOnInformation = true;
    QTest::mouseClick(w.Image2, Qt::LeftButton);
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0], QStringLiteral("the box could not be shown"));
    const int32_t nb = w.P.NB;
    w.CornerButtonDraw->click();
    EXPECT_EQ(w.P.NB, nb + 1);
}

// ---------------------------------------------------------------- design values

struct Design {
    const char* name;
    const char* kind;
    const char* parent;  // "" for the unnamed label of the rows
    QRect geometry;      // an empty size: auto-sized label
    QString text;
    const char* group;
    Qt::FocusPolicy focus;
};

TEST_F(MainWindow, ComponentsHaveTheirDesignValues) {
    TForm1 w(iniPath());
    const Qt::FocusPolicy no = Qt::NoFocus;
    const Qt::FocusPolicy yes = Qt::StrongFocus;
    // A radio group is one Tab stop, its checked button; the others take the focus by click.
    const Qt::FocusPolicy click = Qt::ClickFocus;
    const Design table[] = {
        {"Image1", "ramelo::ImageView", "Form1", {0, 0, 0, 0}, "", "", no},
        {"Panel2", "QFrame", "Form1", {0, 0, 737, 161}, "", "", no},
        {"Label1", "QLabel", "", {0, 0, 0, 0}, u"幹の太さ"_s, "", no},
        {"Label2", "QLabel", "", {0, 25, 0, 0}, u"幹の長さ"_s, "", no},
        {"Label3", "QLabel", "", {0, 50, 0, 0}, u"左右の枝の長さ(%)"_s, "", no},
        {"Label4", "QLabel", "", {0, 75, 0, 0}, u"次の枝の角度"_s, "", no},
        {"Label5", "QLabel", "", {0, 100, 0, 0}, u"次の角度の変化(%)"_s, "", no},
        {"Label6", "QLabel", "", {0, 125, 0, 0}, u"真ん中の枝長(%)"_s, "", no},
        {"EditTW", "QLineEdit", "Panel2", {180, 7, 37, 22}, "", "", no},
        {"EditTL", "QLineEdit", "Panel2", {180, 32, 37, 22}, "", "", no},
        {"EditBL", "QLineEdit", "Panel2", {180, 57, 37, 22}, "", "", no},
        {"EditBW", "QLineEdit", "Panel2", {180, 82, 37, 22}, "", "", no},
        {"EditGR", "QLineEdit", "Panel2", {180, 107, 37, 22}, "", "", no},
        {"EditCBL", "QLineEdit", "Panel2", {180, 132, 37, 22}, "", "", no},
        {"TrackBarTW", "ramelo::TrackBar", "Panel2", {222, 10, 126, 19}, "", "", yes},
        {"TrackBarTL", "ramelo::TrackBar", "Panel2", {222, 35, 126, 19}, "", "", yes},
        {"TrackBarBL", "ramelo::TrackBar", "Panel2", {222, 60, 126, 19}, "", "", yes},
        {"TrackBarBW", "ramelo::TrackBar", "Panel2", {222, 85, 126, 19}, "", "", yes},
        {"TrackBarGR", "ramelo::TrackBar", "Panel2", {222, 110, 126, 19}, "", "", yes},
        {"TrackBarCBL", "ramelo::TrackBar", "Panel2", {222, 135, 126, 19}, "", "", yes},
        {"Panel1", "QFrame", "Panel2", {356, 8, 141, 45}, "", "", no},
        {"RadioButtonLF", "ramelo::RadioButton", "Panel1", {1, 3, 68, 19}, u"緑葉"_s, "1", yes},
        {"RadioButtonLF2", "ramelo::RadioButton", "Panel1", {72, 3, 64, 19}, u"紅葉"_s, "1", click},
        {"RadioButtonFW", "ramelo::RadioButton", "Panel1", {1, 23, 63, 19}, u"花"_s, "1", click},
        {"CheckBoxLFOn", "ramelo::CheckBox", "Panel1", {73, 23, 65, 19}, u"付ける"_s, "", yes},
        {"CheckBoxBLV",
         "ramelo::CheckBox",
         "Panel2",
         {353, 56, 98, 19},
         u"長さのゆらぎ"_s,
         "",
         yes},
        {"CheckBoxBWV",
         "ramelo::CheckBox",
         "Panel2",
         {353, 76, 105, 19},
         u"広がりのゆらぎ"_s,
         "",
         yes},
        {"CheckBoxRD",
         "ramelo::CheckBox",
         "Panel2",
         {460, 56, 119, 19},
         u"時々枝が折れる"_s,
         "",
         yes},
        {"CheckBoxWB", "ramelo::CheckBox", "Panel2", {460, 76, 120, 19}, u"枝がくねる"_s, "", yes},
        {"Panel3", "QFrame", "Panel2", {356, 99, 232, 24}, "", "", no},
        {"RadioButton2Div", "ramelo::RadioButton", "Panel3", {3, 3, 65, 19}, u"枝2本"_s, "2", yes},
        {"RadioButton3Div",
         "ramelo::RadioButton",
         "Panel3",
         {72, 3, 65, 19},
         u"枝3本"_s,
         "2",
         click},
        {"RadioButtonLR",
         "ramelo::RadioButton",
         "Panel3",
         {142, 3, 78, 19},
         u"左右交互"_s,
         "2",
         click},
        {"Panel4", "QFrame", "Panel2", {356, 130, 232, 24}, "", "", no},
        {"RadioButtonUp",
         "ramelo::RadioButton",
         "Panel4",
         {3, 3, 81, 19},
         u"枝上向き"_s,
         "3",
         click},
        {"RadioButtonDown",
         "ramelo::RadioButton",
         "Panel4",
         {86, 3, 70, 19},
         u"下向き"_s,
         "3",
         click},
        {"RadioButtonNorm", "ramelo::RadioButton", "Panel4", {160, 3, 61, 19}, u"普通"_s, "3", yes},
        {"Image2", "ramelo::ImageView", "Panel2", {8, 8, 33, 33}, "", "", yes},
        {"EditNB", "QLineEdit", "Panel2", {502, 17, 33, 22}, "", "", no},
        {"CornerButtonDraw",
         "ramelo::CornerButton",
         "Panel2",
         {542, 5, 113, 24},
         u"枝を増やす"_s,
         "",
         yes},
        {"CornerButtonBack",
         "ramelo::CornerButton",
         "Panel2",
         {542, 32, 113, 24},
         u"枝を減らす"_s,
         "",
         yes},
        {"CornerButtonRedraw",
         "ramelo::CornerButton",
         "Panel2",
         {660, 18, 70, 22},
         u"書き直す"_s,
         "",
         yes},
        {"Label7", "QLabel", "Panel2", {595, 65, 0, 0}, u"プリセット："_s, "", no},
        {"Button1", "QPushButton", "Panel2", {600, 82, 28, 22}, u"A"_s, "", yes},
        {"Button2", "QPushButton", "Panel2", {632, 82, 28, 22}, u"B"_s, "", yes},
        {"Button3", "QPushButton", "Panel2", {664, 82, 28, 22}, u"C"_s, "", yes},
        {"Button4", "QPushButton", "Panel2", {696, 82, 28, 22}, u"D"_s, "", yes},
        {"Label8", "QLabel", "Panel2", {594, 114, 0, 0}, u"ユーザ設定："_s, "", no},
        {"CornerButtonOption",
         "ramelo::CornerButton",
         "Panel2",
         {602, 131, 120, 22},
         u"保存／読み込み"_s,
         "",
         yes},
    };
    for (const Design& d : table) {
        SCOPED_TRACE(d.name);
        auto* c = w.findChild<QWidget*>(QString::fromLatin1(d.name));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->inherits(d.kind)) << c->metaObject()->className();
        if (*d.parent) {
            EXPECT_EQ(c->parentWidget()->objectName(), QString::fromLatin1(d.parent));
        } else {
            // The row labels sit in the unnamed label at (50, 10), 120 x 145, inside Panel2.
            QWidget* rows = c->parentWidget();
            EXPECT_TRUE(rows->objectName().isEmpty());
            EXPECT_TRUE(rows->inherits("QLabel"));
            EXPECT_EQ(rows->geometry(), QRect(50, 10, 120, 145));
            EXPECT_EQ(rows->parentWidget(), w.Panel2);
        }
        if (std::string(d.name) != "Image1" && std::string(d.name) != "Panel2") {
            EXPECT_EQ(c->pos(), d.geometry.topLeft());
        }
        if (d.geometry.width() > 0) {
            EXPECT_EQ(c->size(), d.geometry.size());
        }
        EXPECT_EQ(c->focusPolicy(), d.focus);
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            EXPECT_EQ(b->text(), d.text);
        }
        if (auto* r = qobject_cast<RadioButton*>(c)) {
            EXPECT_EQ(r->GroupName(), QString::fromLatin1(d.group));
            EXPECT_FALSE(r->autoExclusive());
        }
        if (auto* cb = qobject_cast<CornerButton*>(c)) {
            EXPECT_EQ(cb->radius(), 11);
        }
        if (auto* l = qobject_cast<QLabel*>(c)) {
            EXPECT_EQ(l->text(), d.text);
            EXPECT_FALSE(l->wordWrap());
            // Auto-sized: the whole text fits, and nothing of it is cut by the row label.
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
            EXPECT_LE(c->geometry().right(), c->parentWidget()->width());
        }
        if (auto* e = qobject_cast<QLineEdit*>(c)) {
            EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            EXPECT_TRUE(e->isReadOnly()) << "only the program writes a value box";
        }
    }
    // Track bar ranges.
    struct Range {
        TrackBar* bar;
        float min, max;
    };
    for (const Range& r : {Range{w.TrackBarTW, 1, 60}, Range{w.TrackBarTL, 3, 400},
                           Range{w.TrackBarBL, 10, 150}, Range{w.TrackBarBW, 1, 150},
                           Range{w.TrackBarGR, 500, 1500}, Range{w.TrackBarCBL, 10, 300}}) {
        EXPECT_EQ(r.bar->Min(), r.min);
        EXPECT_EQ(r.bar->Max(), r.max);
    }
    EXPECT_FALSE(w.windowIcon().isNull());
    ASSERT_NE(w.Image2->image(), nullptr);
    EXPECT_EQ(w.Image2->image()->size(), QSize(32, 32));
}

}  // namespace
}  // namespace ramelo::test

namespace ramelo::test {
namespace {

// A window on a screen of the given device pixel ratio.
class DenseForm : public TForm1 {
  public:
    DenseForm(const QString& ini, double scale, uint64_t seed)
        : TForm1(ini, std::make_unique<SeededRandom>(seed)), scale_(scale) {}

  protected:
    double pictureScale() const override { return scale_; }

  private:
    double scale_;
};

// On a high-density screen the tree is drawn at the screen's density, as ramelo-render --scale
// draws it, while the picture bitmap (what the export saves) keeps its logical size and is
// the very picture a window of ratio 1 would have drawn.
TEST_F(MainWindow, OnADenseScreenThePictureIsDrawnAtItsDensityAndSavedAtTheLogicalSize) {
    for (double k : {2.0, 1.5, 1.25}) {
        SCOPED_TRACE(k);
        DenseForm dense(iniPath(), k, 5);
        TForm1 plain(iniPath(), std::make_unique<SeededRandom>(5));
        ASSERT_TRUE(plain.P.BLVar || plain.P.BWVar)
            << "a random tree: the same seed, the same tree";
        dense.Ramelo1();
        plain.Ramelo1();

        EXPECT_EQ(dense.screenPicture().size(),
                  QSize(int(std::ceil(796 * k)), int(std::ceil(402 * k))));
        EXPECT_EQ(dense.picture().size(), QSize(796, 402));
        EXPECT_EQ(dense.picture(), plain.picture());
        EXPECT_EQ(dense.lastPass().ops, plain.lastPass().ops) << "the geometry is worked out at 1";

        PainterCanvas big;
        ScaledCanvas scaled(big, k);
        scaled.setStroke(dense.lastPass().startStroke, dense.lastPass().startWidth);
        scaled.setFill(dense.lastPass().startFill);
        replayOps(dense.lastPass().ops, scaled);
        EXPECT_EQ(dense.screenPicture(), big.image());

        // Image1 shows it in the place of the logical picture.
        EXPECT_EQ(dense.Image1->image(), &dense.screenPicture());
        EXPECT_EQ(dense.Image1->targetRect(), plain.Image1->targetRect());
    }
}

}  // namespace
}  // namespace ramelo::test
