// Undo and redo in the main window: each change on the panel, each wheel event, each preset
// and each favourite read back is one step; a step brings back the parameters and the very
// tree that was on screen.
#include <gtest/gtest.h>

#include <QUndoStack>
#include <QtTest/QTest>

#include "dialogs/Option1.h"
#include "settings/Settings.h"
#include "tests/app/AppFixture.h"
#include "tests/dialogs/DialogTestSupport.h"

namespace ramelo::test {
namespace {

// What the user sees of the tree: the parameters and the picture.
struct Shown {
    TreeParams params;
    QImage picture;
};

Shown shown(TForm1& w) {
    return {w.P, w.picture().copy()};
}

void expectShows(TForm1& w, const Shown& expected, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(w.P, expected.params);
    EXPECT_TRUE(w.picture() == expected.picture) << "another tree is drawn";
}

class Undo : public AppTest {
  protected:
    // Drags the thumb of `bar` by `steps` moves of 6 pixels, press to release.
    static void drag(TrackBar* bar, int steps) {
        const QPoint start(static_cast<int>(bar->xOfValue(bar->Value())), bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(bar, start + QPoint(6 * i, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(6 * steps, 0));
    }

    void readSlot(TForm1& w, int n) {
        scripted_.steps.push_back([n](QDialog& d) {
            auto& form = dynamic_cast<TOptionFrm&>(d);
            form.ButtonR[size_t(n - 1)]->click();
            click(form, QStringLiteral("CornerButtonClose"));
        });
        w.CornerButtonOption->click();
    }

    ScriptedUi scripted_;
    ScopedUiSeam scopedScripted_{scripted_};
};

TEST_F(Undo, EachKindOfChangeIsOneStepThatUndoAndRedoTakeBackAndBringBack) {
    TreeParams slot;
    applyPreset(slot, 3);  // "D": winding, three-way, autumn leaves
    storeSlot(iniPath(), QStringLiteral("Memory1"), slot, QStringLiteral("kept"), 123456789);

    TForm1 w(iniPath());
    w.P.MaxNB = 14;
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a whole drag of a thumb", [&] { drag(w.TrackBarBW, 5); }},
        {"a track bar set to a fraction", [&] { w.TrackBarGR->setValue(870.25f); }},
        {"a wheel notch up", [&] { wheel(&w, 120); }},
        {"a wheel notch down", [&] { wheel(&w, -120); }},
        {"grow", [&] { w.CornerButtonDraw->click(); }},
        {"a check box", [&] { QTest::mouseClick(w.CheckBoxWB, Qt::LeftButton); }},
        {"preset B: many controls change", [&] { w.Button2->click(); }},
        {"leaving three-way division",
         [&] { QTest::mouseClick(w.RadioButton2Div, Qt::LeftButton); }},
        {"a wheel notch up to 12 levels",
         [&] {
             for (int i = 0; i < 5; ++i) wheel(&w, 120);
         }},
        {"three-way division lowers the levels to 9",
         [&] { QTest::mouseClick(w.RadioButton3Div, Qt::LeftButton); }},
        {"a leaf kind", [&] { QTest::mouseClick(w.RadioButtonFW, Qt::LeftButton); }},
        {"the bias", [&] { QTest::mouseClick(w.RadioButtonDown, Qt::LeftButton); }},
        {"a favourite with its seed read back", [&] { readSlot(w, 1); }},
        {"reduce", [&] { w.CornerButtonBack->click(); }},
    };

    std::vector<Shown> states{shown(w)};
    std::vector<int> stepsOf;
    for (const Change& c : changes) {
        const int before = w.undoStack().count();
        c.make();
        stepsOf.push_back(w.undoStack().count() - before);
        states.push_back(shown(w));
        if (std::string(c.what).starts_with("a wheel notch up to")) {
            EXPECT_EQ(w.P.NB, 12);
        }
    }
    for (size_t i = 0; i < std::size(changes); ++i) {
        const int expected =
            std::string(changes[i].what).starts_with("a wheel notch up to") ? 5 : 1;
        EXPECT_EQ(stepsOf[i], expected) << changes[i].what;
    }
    EXPECT_EQ(w.P.ND, 3);
    EXPECT_EQ(w.P.NB, slot.NB - 1);
    EXPECT_EQ(w.heldSeed(), std::nullopt);

    // Everything back, one step after the other, then everything again.
    const int total = w.undoStack().count();
    for (size_t i = std::size(changes); i-- > 0;) {
        const int n = stepsOf[i];
        for (int k = 0; k < n; ++k) w.Undo();
        expectShows(w, states[i], std::string("undo ") + changes[i].what);
    }
    w.Undo();  // nothing left: nothing happens
    expectShows(w, states[0], "one undo too many");
    for (size_t i = 0; i < std::size(changes); ++i) {
        for (int k = 0; k < stepsOf[i]; ++k) w.Redo();
        expectShows(w, states[i + 1], std::string("redo ") + changes[i].what);
    }
    EXPECT_EQ(w.undoStack().count(), total);

    // The side effect of three-way division goes with its step: 12 levels come back.
    while (w.P.ND == 3 || w.P.NB != 12) w.Undo();
    EXPECT_EQ(w.P.ND, 2);
    EXPECT_EQ(w.RadioButton2Div->IsChecked(), true);
    EXPECT_EQ(w.EditNB->text(), QStringLiteral("12"));

    // A new change drops what could have been redone.
    w.CheckBoxBLV->click();
    const Shown latest = shown(w);
    w.Redo();
    expectShows(w, latest, "redo after a new change");

    // None of it reaches the settings file (only the close writes the tree).
    EXPECT_FALSE(readIni().contains("[Ramelo]"));
}

TEST_F(Undo, UndoBringsBackTheTreeOnScreenAndRedoTheRedrawnOne) {
    TForm1 w(iniPath());
    const Shown before = shown(w);
    w.TrackBarTL->setValue(180);
    w.CornerButtonRedraw->click();  // a new tree of the same kind: no step
    w.CornerButtonRedraw->click();
    const Shown redrawn = shown(w);
    EXPECT_EQ(w.undoStack().count(), 1);

    w.Undo();
    expectShows(w, before, "undo");
    // The undone tree stays on screen through paints, until the user changes something.
    w.repaint();
    expectShows(w, before, "repaint after undo");
    w.Redo();
    expectShows(w, redrawn, "redo");
}

TEST_F(Undo, AChangeThatChangesNothingIsNoStep) {
    TForm1 w(iniPath());
    w.CornerButtonRedraw->click();
    drag(w.TrackBarTW, 0);                                 // press and release on the thumb
    QTest::mouseClick(w.RadioButtonNorm, Qt::LeftButton);  // already checked
    w.Button1->click();                                    // the preset the window shows already
    w.Button1->click();
    EXPECT_EQ(w.undoStack().count(), 1);  // only the first preset press changed the tree
}

TEST_F(Undo, KeepsAtLeastAHundredSteps) {
    TForm1 w(iniPath());
    const Shown start = shown(w);
    for (int i = 0; i < 150; ++i) w.TrackBarTL->setValue(static_cast<float>(200 + i % 2));
    EXPECT_EQ(w.undoStack().count(), 150);
    for (int i = 0; i < 150; ++i) w.Undo();
    expectShows(w, start, "150 steps back");
}

TEST_F(Undo, NoUndoInTheMiddleOfADrag) {
    TForm1 w(iniPath());
    w.TrackBarTW->setValue(30);
    TrackBar* bar = w.TrackBarTL;
    const QPoint start(static_cast<int>(bar->xOfValue(bar->Value())), bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(bar, start + QPoint(20, 0));
    const TreeParams dragging = w.P;
    w.Undo();
    EXPECT_EQ(w.P, dragging);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(20, 0));
    w.Undo();
    EXPECT_EQ(w.P.TW, 30);
    EXPECT_EQ(w.P.TL, 135);
}

TEST_F(Undo, KeysUndoAndRedo) {
    TForm1 w(iniPath());
    showExposed(w);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.TrackBarTW->setValue(40);
    w.TrackBarTW->setValue(50);
    struct Key {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        int32_t TW;
    };
    const Key keys[] = {
        {Qt::ControlModifier, Qt::Key_Z, 40},
        {Qt::ControlModifier, Qt::Key_Z, 20},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, 40},
        {Qt::ControlModifier, Qt::Key_Y, 50},
    };
    for (const Key& k : keys) {
        QTest::keyClick(&w, k.key, k.modifiers);
        EXPECT_EQ(w.P.TW, k.TW);
        EXPECT_EQ(w.EditTW->text(), QString::number(k.TW));
    }
}

}  // namespace
}  // namespace ramelo::test
