// The control panel: SetController, the change handlers, grow and reduce, presets, about box.
#include <QAction>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QtTest/QTest>
#include <string>

#include "tests/app/AppFixture.h"
#include "tree/TreeDrawer.h"

namespace ramelo::test {
namespace {

using ControlPanel = AppTest;

// Runs an action and returns the number of drawing passes it ran.
template <class F>
int64_t passesOf(TForm1& w, F&& action) {
    // The counter keeps running for the life of the window, so an action is measured by the
    // difference.
    const int64_t before = w.passCount();
    action();
    return w.passCount() - before;
}

// Only the program writes the value boxes: whatever the pointer or the keyboard does to one, its
// text and its parameter stay as they are.
TEST_F(ControlPanel, NoPointerOrKeyboardActionChangesAValueBox) {
    TForm1 w(iniPath());
    showExposed(w);
    // A text that differs from what the boxes show, put where both kinds of paste look, so that a
    // paste getting through would be seen.
    QGuiApplication::clipboard()->setText(QStringLiteral("999"));
    // The selection clipboard exists on some platforms only, such as X11.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setText(QStringLiteral("999"), QClipboard::Selection);
    }
    for (QLineEdit* box : {w.EditTW, w.EditTL, w.EditBL, w.EditBW, w.EditGR, w.EditCBL, w.EditNB}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString shown = box->text();
        // A copy taken before the box is touched; a change to any parameter, not just the box's
        // own, fails the comparison at the end.
        const TreeParams before = w.P;

        // Every entry of its context menu that can be chosen.
        std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
        box->selectAll();
        for (QAction* action : menu->actions()) {
            if (action->isEnabled()) {
                action->trigger();
            }
        }
        // A middle click (the X11 selection's paste) and a drop of text.
        QTest::mouseClick(box, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
        QMimeData mime;
        mime.setText(QStringLiteral("999"));
        // The events are built by hand and sent straight to the box, so no real drag is needed.
        // Both are sent whatever the box answers to the first.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        // Keys, even were it to get the focus.
        box->setFocus();
        // The test functions deliver keys to the widget itself, so the box is tried even if it
        // refused the focus.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QStringLiteral("7"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);

        EXPECT_EQ(box->text(), shown);
        EXPECT_EQ(w.P, before);
        EXPECT_FALSE(enter.isAccepted() && drop.isAccepted()) << "the box took a drop";
    }
}

// The cases share one window and their order matters: "radio click on the checked one" needs the
// row before it, and a check box can be set to its state only after the click that checked it. A
// radio click that moves the check costs two passes, because the button losing it raises a change
// as well.
TEST_F(ControlPanel, PassesRunByEachAction) {
    TForm1 w(iniPath());
    struct Case {
        const char* what;
        std::function<void()> action;
        int64_t passes;
        // Runs before the count starts, so the passes it causes are left out. By default it does
        // nothing.
        std::function<void()> setup = [] {};
    };
    const Case cases[] = {
        {"track bar moved", [&] { w.TrackBarTL->setValue(200.25f); }, 1},
        {"track bar set to its own value", [&] { w.TrackBarTL->setValue(200.25f); }, 0},
        {"track bar pushed past its bound onto it",
         [&] {
             // 60 is the bar's upper bound: the first assignment moves it there, and the second is
             // clamped to 60 and changes nothing, which leaves one pass for the two.
             w.TrackBarTW->setValue(60);
             w.TrackBarTW->setValue(99);
         },
         1},
        {"check box clicked", [&] { QTest::mouseClick(w.CheckBoxWB, Qt::LeftButton); }, 1},
        {"check box set to its state", [&] { w.CheckBoxWB->setIsChecked(true); }, 0},
        {"radio click moving the check",
         [&] { QTest::mouseClick(w.RadioButtonUp, Qt::LeftButton); }, 2},
        {"radio click on the checked one",
         [&] { QTest::mouseClick(w.RadioButtonUp, Qt::LeftButton); }, 0},
        {"grow", [&] { w.CornerButtonDraw->click(); }, 1},
        {"reduce", [&] { w.CornerButtonBack->click(); }, 1},
        {"redraw", [&] { w.CornerButtonRedraw->click(); }, 1},
        {"preset A on a panel that shows it: no control changes", [&] { w.Button1->click(); }, 1,
         [&] { w.Button1->click(); }},
        // TW TL BL BW GR CBL move (6), LFOn (1), two-way to three-way (2), then the preset's pass.
        {"preset B from preset A", [&] { w.Button2->click(); }, 10},
        {"favourites button", [&] { w.CornerButtonOption->click(); }, 0},
        {"about box", [&] { QTest::mouseClick(w.Image2, Qt::LeftButton); }, 0},
        {"click on the picture", [&] { QTest::mouseClick(w.Image1, Qt::LeftButton); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        EXPECT_EQ(passesOf(w, c.action), c.passes);
    }
}

TEST_F(ControlPanel, TrackBarsStoreRoundedValuesTiesToEven) {
    TForm1 w(iniPath());
    struct Case {
        TrackBar* bar;
        QLineEdit* box;
        // Points into the window's own parameters, so the check after each assignment reads what
        // the handler has just stored.
        int32_t* field;
        float value;
        int32_t stored;
    };
    const Case cases[] = {
        {w.TrackBarTW, w.EditTW, &w.P.TW, 20.5f, 20},
        {w.TrackBarTW, w.EditTW, &w.P.TW, 21.5f, 22},
        {w.TrackBarTW, w.EditTW, &w.P.TW, 30.49f, 30},
        {w.TrackBarTL, w.EditTL, &w.P.TL, 3.0f, 3},
        {w.TrackBarBL, w.EditBL, &w.P.BL, 148.5f, 148},
        {w.TrackBarBW, w.EditBW, &w.P.BW, 150.0f, 150},
        {w.TrackBarCBL, w.EditCBL, &w.P.CBL, 10.5f, 10},
        {w.TrackBarCBL, w.EditCBL, &w.P.CBL, 299.5f, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        c.bar->setValue(c.value);
        EXPECT_EQ(*c.field, c.stored);
        EXPECT_EQ(c.box->text(), QString::number(c.stored));
    }
}

TEST_F(ControlPanel, DraggingTheThumbGivesContinuousValues) {
    TForm1 w(iniPath());
    w.show();
    TrackBar* bar = w.TrackBarTL;
    const QPoint start(static_cast<int>(bar->xOfValue(bar->Value())), bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    // Taken after the press, because the press itself may shift the value by the fraction of a
    // pixel lost in the start point.
    int64_t passes = w.passCount();
    int changes = 0;
    bool sawFraction = false;
    for (int dx = 1; dx <= 30; ++dx) {
        QTest::mouseMove(bar, start + QPoint(dx, 0));
        // Counts every move as a change, so the final comparison also requires that no one-pixel
        // step is lost or drawn twice.
        ++changes;
        sawFraction = sawFraction || bar->Value() != std::round(bar->Value());
        // The field gets the rounded value while the bar keeps its fraction; Round is the same
        // function the expectation for GR uses further down.
        EXPECT_EQ(w.P.TL, static_cast<int32_t>(Round(bar->Value())));
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 0));
    EXPECT_TRUE(sawFraction);
    EXPECT_GT(bar->Value(), 135.0f);
    EXPECT_EQ(w.passCount() - passes, changes) << "one pass per change of the value";
}

TEST_F(ControlPanel, GRIsStoredUnroundedAndShownRounded) {
    {
        TForm1 w(iniPath());
        w.TrackBarGR->setValue(870.25f);
        // The bar counts thousandths, so 870.25 is stored as 0.87025. A float holds 870.25
        // exactly, which is why an exact comparison is possible. The box shows per cent with one
        // decimal, here 87.0.
        EXPECT_EQ(w.P.GR, 0.87025L);
        EXPECT_EQ(w.EditGR->text(), QStringLiteral("87.0"));
        w.TrackBarGR->setValue(1234.56f);
        EXPECT_EQ(w.EditGR->text(), QStringLiteral("123.5"));
        w.TrackBarGR->setValue(870.25f);
        w.close();
    }
    ASSERT_TRUE(readIni().contains("GRate=0.87025")) << readIni().toStdString();
    TForm1 next(iniPath());
    // The file keeps 0.87025, but on loading the bar is set to the rounded thousandth, 870, and
    // its handler writes 0.87 back. The fraction therefore lasts until the next start and no
    // longer.
    EXPECT_EQ(next.P.GR, 0.87L);
    EXPECT_EQ(next.TrackBarGR->Value(), 870.0f);
    EXPECT_EQ(next.EditGR->text(), QStringLiteral("87.0"));
}

TEST_F(ControlPanel, EditGRUsesTheLocalesDecimalSeparator) {
    const QLocale saved;
    // The default locale belongs to the whole process, so it is put back at the end; a later test
    // that expects a decimal point would otherwise see a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        TForm1 w(iniPath());
        EXPECT_EQ(w.EditGR->text(), QStringLiteral("87,0"));
        w.TrackBarGR->setValue(1500);
        EXPECT_EQ(w.EditGR->text(), QStringLiteral("150,0"));
        w.P.GR = 20;  // a value no control can show, with the bar already at its top
        // Fills the box from the field itself: 20 is 2000 per cent, although the bar stays at
        // 1500.
        w.SetController();
        EXPECT_EQ(w.EditGR->text(), QStringLiteral("2000,0")) << "no grouping";
    }
    QLocale::setDefault(saved);
    EXPECT_EQ(TForm1::formatGR(87.0L), QStringLiteral("87.0"));
}

TEST_F(ControlPanel, ReduceAtZeroDoesNothingAtAll) {
    TForm1 w(iniPath());
    w.P.NB = 1;
    w.CornerButtonBack->click();
    EXPECT_EQ(w.P.NB, 0);
    EXPECT_TRUE(isWhite(w.picture()));
    const QString shown = w.EditNB->text();
    // A handler that wrote "0" over "0" would go unnoticed; this marker shows that the box was not
    // written at all.
    w.EditNB->setText(QStringLiteral("untouched"));
    EXPECT_EQ(passesOf(w, [&] { w.CornerButtonBack->click(); }), 0);
    EXPECT_EQ(w.P.NB, 0);
    EXPECT_EQ(w.EditNB->text(), QStringLiteral("untouched"));
    EXPECT_EQ(shown, QStringLiteral("0"));
}

// Grow sets NB to the smaller of NB + 1 and the limit, which is MaxNB, or MaxNB - 5 for three-way
// trees, and at least 0. With MaxNB 12 and three-way the limit is 7, so 6 becomes 7 and 11 drops
// to 7. The INT32_MIN row covers a MaxNB from which 5 cannot be taken in 32 bits.
TEST_F(ControlPanel, GrowStopsAtTheLimitAndDropsToIt) {
    TForm1 w(iniPath());
    struct Case {
        int32_t maxNB, nd, nbBefore, nbAfter;
    };
    const Case cases[] = {
        {12, 2, 11, 12},
        {12, 2, 12, 12},
        {12, 1, 12, 12},
        {12, 3, 6, 7},
        {12, 3, 7, 7},
        {12, 3, 11, 7},
        {10, 2, 12, 10},
        // The limit never goes below 0: no negative number of levels.
        {4, 3, 0, 0},
        {2, 3, 5, 0},
        {-5, 2, 3, 0},
        {INT32_MIN, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxNB << " " << c.nd << " " << c.nbBefore);
        w.P.MaxNB = c.maxNB;
        w.P.ND = c.nd;
        w.P.NB = c.nbBefore;
        // One pass is expected even where NB stays the same; unlike reduce at zero, grow at the
        // limit still redraws.
        EXPECT_EQ(passesOf(w, [&] { w.CornerButtonDraw->click(); }), 1);
        EXPECT_EQ(w.P.NB, c.nbAfter);
        EXPECT_EQ(w.EditNB->text(), QString::number(c.nbAfter));
    }
}

TEST_F(ControlPanel, ThreeWayLowersNBAndLeavingItKeepsIt) {
    TForm1 w(iniPath());
    // Above the three-way limit, so choosing three-way must lower it to 7. Going back to two-way
    // raises the limit but not NB, which waits for the next grow to become 8.
    w.P.NB = 11;
    QTest::mouseClick(w.RadioButton3Div, Qt::LeftButton);
    EXPECT_EQ(w.P.ND, 3);
    EXPECT_EQ(w.P.NB, 7);
    EXPECT_EQ(w.EditNB->text(), QStringLiteral("7"));
    QTest::mouseClick(w.RadioButton2Div, Qt::LeftButton);
    EXPECT_EQ(w.P.ND, 2);
    EXPECT_EQ(w.P.NB, 7);
    w.CornerButtonDraw->click();
    EXPECT_EQ(w.P.NB, 8);
}

TEST_F(ControlPanel, PresetsSetEveryShapeValueAndNothingElse) {
    TForm1 w(iniPath());
    // These four fields are not part of a preset. They get marked values that must survive each
    // click, because the comparison with applyPreset below cannot notice a click that changes
    // them.
    w.P.MaxNB = 10;
    w.P.LeafSize = 9;
    w.P.TrColor = 1234;
    w.P.DrawRange = 77;
    struct Case {
        QPushButton* button;
        int index;
    };
    for (const Case& c :
         {Case{w.Button1, 0}, Case{w.Button2, 1}, Case{w.Button3, 2}, Case{w.Button4, 3}}) {
        SCOPED_TRACE(c.index);
        w.P.NB = 0;
        c.button->click();
        // Starts from the state after the click: applying the preset once more must change
        // nothing, so a shape value the button missed shows up as a difference.
        TreeParams expected = w.P;
        applyPreset(expected, c.index);
        EXPECT_EQ(w.P, expected);
        EXPECT_EQ(w.P.MaxNB, 10);
        EXPECT_EQ(w.P.LeafSize, 9);
        EXPECT_EQ(w.P.TrColor, 1234);
        EXPECT_EQ(w.P.DrawRange, 77);
        EXPECT_EQ(w.EditNB->text(), QString::number(w.P.NB));
        EXPECT_EQ(w.EditTW->text(), QString::number(w.P.TW));
        EXPECT_EQ(w.TrackBarGR->Value(), static_cast<float>(Round(w.P.GR * 1000)));
    }
    // Preset "C" sets 12 levels whatever the limit; the next grow drops to MaxNB.
    w.Button3->click();
    EXPECT_EQ(w.P.NB, 12);
    w.CornerButtonDraw->click();
    EXPECT_EQ(w.P.NB, 10);
    // "B" and "D" set 7 even where MaxNB - 5 is lower.
    w.P.MaxNB = 6;
    w.Button2->click();
    EXPECT_EQ(w.P.NB, 7);
    w.Button4->click();
    EXPECT_EQ(w.P.NB, 7);
}

TEST_F(ControlPanel, PresetAFromZeroLevelsDrawsTheWholeTree) {
    TForm1 w(iniPath());
    // Goes down through the reduce button, one level a click, so the picture is really redrawn at
    // zero levels.
    while (w.P.NB > 0) {
        w.CornerButtonBack->click();
    }
    // If the picture were not white here, finding it not white at the end would prove nothing
    // about the preset.
    ASSERT_TRUE(isWhite(w.picture()));
    w.Button1->click();
    EXPECT_EQ(w.P.NB, 11);
    EXPECT_EQ(w.EditNB->text(), QStringLiteral("11"));
    EXPECT_FALSE(isWhite(w.picture()));
}

// Setting the controls raises their change handlers, each of which runs a pass. SetController
// holds NB at 0 meanwhile, so those passes have no tree to draw, and puts the old value back
// afterwards.
TEST_F(ControlPanel, SetControllerHoldsNBAtZeroAndRestoresItUnclamped) {
    TForm1 w(iniPath());
    std::vector<int32_t> seen;
    for (TrackBar* bar : {w.TrackBarTW, w.TrackBarGR}) {
        QObject::connect(bar, &TrackBar::Change, [&] { seen.push_back(w.P.NB); });
    }
    QObject::connect(w.RadioButton3Div, &RadioButton::Change, [&] { seen.push_back(w.P.NB); });
    // Far above any limit, and combined with three-way, whose handler lowers NB when a user clicks
    // it. Getting 50 back shows that the value is restored as it was.
    w.P.NB = 50;
    w.P.TW = 59;
    w.P.GR = 1.2L;
    w.P.ND = 3;
    w.SetController();
    // One entry for each of the three controls, which also proves that every one of them really
    // changed.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(w.P.NB, 50);
    EXPECT_EQ(w.EditNB->text(), QStringLiteral("50"));
}

TEST_F(ControlPanel, SetControllerClampsOnlyWhenTheControlChanges) {
    TForm1 w(iniPath());
    w.P.TW = 100;
    // The bar moves to its upper bound, and its change handler writes that 60 over the 100 in the
    // field.
    w.SetController();
    EXPECT_EQ(w.P.TW, 60);
    EXPECT_EQ(w.EditTW->text(), QStringLiteral("60"));
    w.P.TW = 100;  // the bar already stands at 60: no handler, the field keeps its value
    w.SetController();
    EXPECT_EQ(w.P.TW, 100);
    EXPECT_EQ(w.EditTW->text(), QStringLiteral("100"));
    // ND outside its choices is replaced only when "枝2本" was not checked already.
    w.P.ND = 7;
    w.SetController();
    EXPECT_EQ(w.P.ND, 7);
    // Moves the check to another button first. The next 7 then has to bring it back to
    // RadioButton2Div, and the handler this raises stores 2.
    w.P.ND = 1;
    w.SetController();
    w.P.ND = 7;
    w.SetController();
    EXPECT_EQ(w.P.ND, 2);
    EXPECT_TRUE(w.RadioButton2Div->isChecked());
}

TEST_F(ControlPanel, OutOfRangeStoredValuesAtStartUp) {
    // The file must exist before the window is built, since the constructor reads it.
    writeIni(
        "[Ramelo]\r\nTreeWidth=100\r\nGRate=1.6\r\n"
        "[Option]\r\nNumberOfDivision=5\r\nBranchDirection=9\r\nTypeOfLeaf=0\r\n");
    TForm1 w(iniPath());
    EXPECT_EQ(w.P.TW, 60);
    EXPECT_EQ(w.EditTW->text(), QStringLiteral("60"));
    EXPECT_EQ(w.P.GR, 1.5L);
    EXPECT_EQ(w.EditGR->text(), QStringLiteral("150.0"));
    EXPECT_EQ(w.P.ND, 2);
    EXPECT_TRUE(w.RadioButton2Div->isChecked());
    EXPECT_EQ(w.P.BDir, 0);
    EXPECT_TRUE(w.RadioButtonNorm->isChecked());
    // A leaf type of 0 has no button: unlike ND and BDir it is not replaced, and its group is left
    // with nothing checked.
    EXPECT_EQ(w.P.LT, 0);
    EXPECT_FALSE(w.RadioButtonLF->isChecked());
    EXPECT_FALSE(w.RadioButtonFW->isChecked());
    EXPECT_FALSE(w.RadioButtonLF2->isChecked());
}

TEST_F(ControlPanel, RadioClickUnchecksTheOldButtonFirst) {
    TForm1 w(iniPath());
    ASSERT_TRUE(w.RadioButton2Div->isChecked());
    struct Seen {
        std::string who;
        bool checked;
        int32_t nd;
        int64_t passes;
    };
    std::vector<Seen> seen;
    for (RadioButton* b : {w.RadioButton2Div, w.RadioButton3Div, w.RadioButtonLR}) {
        // Connected after the window's own handler and therefore run after it, so each record
        // shows the field and the pass count as that handler left them.
        QObject::connect(b, &RadioButton::Change, [&, b] {
            seen.push_back({b->objectName().toStdString(), b->isChecked(), w.P.ND, w.passCount()});
        });
    }
    const int64_t before = w.passCount();
    QTest::mouseClick(w.RadioButton3Div, Qt::LeftButton);
    // RadioButtonLR is watched too; two records mean that a button not involved in the move stays
    // silent.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].who, "RadioButton2Div");
    EXPECT_FALSE(seen[0].checked);
    EXPECT_EQ(seen[0].nd, 2);  // the unchecked button leaves the field alone
    // The first pass is finished before the new button reports, so it still draws with the old ND
    // of 2.
    EXPECT_EQ(seen[0].passes, before + 1);
    EXPECT_EQ(seen[1].who, "RadioButton3Div");
    EXPECT_EQ(seen[1].nd, 3);
    EXPECT_EQ(seen[1].passes, before + 2);
    // Exclusion is by group name: the other groups are untouched.
    EXPECT_TRUE(w.RadioButtonLF->isChecked());
    EXPECT_TRUE(w.RadioButtonNorm->isChecked());
    seen.clear();
    w.RadioButton3Div->setIsChecked(true);  // the current state raises nothing
    EXPECT_TRUE(seen.empty());
}

TEST_F(ControlPanel, CheckBoxesAndRadioButtonsStoreTheirValues) {
    TForm1 w(iniPath());
    struct Click {
        QAbstractButton* control;
        // Reads the field at the moment of the check; the bool fields are turned into int so that
        // one table serves both kinds.
        std::function<int()> field;
        int expected;
    };
    // The clicks build on each other. The second click on CheckBoxLFOn undoes the first, and the
    // button that is checked at the start comes last in its radio group, because clicking it
    // earlier would change nothing and prove nothing.
    const Click clicks[] = {
        {w.CheckBoxLFOn, [&] { return int{w.P.LFOn}; }, 1},
        {w.CheckBoxLFOn, [&] { return int{w.P.LFOn}; }, 0},
        {w.CheckBoxBLV, [&] { return int{w.P.BLVar}; }, 0},
        {w.CheckBoxBWV, [&] { return int{w.P.BWVar}; }, 0},
        {w.CheckBoxRD, [&] { return int{w.P.RandDiv}; }, 1},
        {w.CheckBoxWB, [&] { return int{w.P.WB}; }, 1},
        {w.RadioButtonFW, [&] { return w.P.LT; }, 2},
        {w.RadioButtonLF2, [&] { return w.P.LT; }, 3},
        {w.RadioButtonLF, [&] { return w.P.LT; }, 1},
        {w.RadioButtonLR, [&] { return w.P.ND; }, 1},
        {w.RadioButton2Div, [&] { return w.P.ND; }, 2},
        {w.RadioButtonUp, [&] { return w.P.BDir; }, 1},
        {w.RadioButtonDown, [&] { return w.P.BDir; }, 2},
        {w.RadioButtonNorm, [&] { return w.P.BDir; }, 0},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        QTest::mouseClick(c.control, Qt::LeftButton);
        EXPECT_EQ(c.field(), c.expected);
    }
}

TEST_F(ControlPanel, AboutBoxAndFavouritesGoThroughTheSeam) {
    TForm1 w(iniPath());
    QTest::mouseClick(w.Image2, Qt::LeftButton);
    ASSERT_EQ(ui_.infos.size(), 1u);
    const QString text = ui_.infos[0];
    const qsizetype crlf = text.indexOf(QStringLiteral("\r\n"));
    // The test stops here if there is no line break, as the checks below split the text at it.
    ASSERT_GT(crlf, 0);
    EXPECT_EQ(
        text.left(crlf),
        QStringLiteral(u"\u3000\u3000\u3000木を描くソフト Ramelo for Windows\u3000\u3000\u3000"));
    EXPECT_FALSE(text.mid(crlf + 2).trimmed().isEmpty());
    // Exactly one line break is allowed: a title line and one line after it.
    EXPECT_FALSE(text.mid(crlf + 2).contains(QLatin1Char('\n')));

    w.CornerButtonOption->click();
    // The recording seam answers Rejected at once, so the click returns without waiting for a
    // user.
    EXPECT_EQ(ui_.dialogs.size(), 1u) << "the favourites dialog is shown modally once";
}

}  // namespace
}  // namespace ramelo::test
