// The panel from the keyboard and as screen readers see it: the Tab order, the keys of track
// bars, radio groups and buttons (each key one undo step), and the accessible roles, names
// and values.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QUndoStack>

#include "dialogs/About.h"
#include "dialogs/Option1.h"
#include "tests/app/AppFixture.h"

namespace ramelo::test {
namespace {

using namespace Qt::StringLiterals;

class Keyboard : public AppTest {
  protected:
    void SetUp() override {
        w_ = std::make_unique<TForm1>(iniPath());
        showExposed(*w_);
        w_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w_.get()));
    }
    void focus(QWidget* c) {
        c->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c);
    }
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    int steps() { return w_->undoStack().index(); }

    std::unique_ptr<TForm1> w_;
};

TEST_F(Keyboard, TabVisitsTheControlsRowByRow) {
    focus(w_->Image2);
    QStringList visited{w_->Image2->objectName()};
    for (int i = 0; i < 30; ++i) {
        key(Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // Each radio group is one stop, at its checked button (the defaults: green leaves, two-way,
    // no bias); after the last control Tab comes round to the emblem.
    const QStringList expected = {
        u"Image2"_s,
        u"TrackBarTW"_s,
        u"TrackBarTL"_s,
        u"TrackBarBL"_s,
        u"TrackBarBW"_s,
        u"TrackBarGR"_s,
        u"TrackBarCBL"_s,
        u"RadioButtonLF"_s,
        u"CheckBoxLFOn"_s,
        u"CheckBoxBLV"_s,
        u"CheckBoxRD"_s,
        u"CheckBoxBWV"_s,
        u"CheckBoxWB"_s,
        u"RadioButton2Div"_s,
        u"RadioButtonNorm"_s,
        u"CornerButtonDraw"_s,
        u"CornerButtonRedraw"_s,
        u"CornerButtonBack"_s,
        u"Button1"_s,
        u"Button2"_s,
        u"Button3"_s,
        u"Button4"_s,
        u"CornerButtonOption"_s,
        u"Image2"_s,
    };
    EXPECT_EQ(visited.mid(0, expected.size()), expected);
}

TEST_F(Keyboard, TrackBarKeysStepTheValueOneUndoStepEach) {
    struct Case {
        Qt::Key key;
        int32_t tw;  // from 20, the default
    };
    const Case cases[] = {{Qt::Key_Right, 21}, {Qt::Key_Up, 21},     {Qt::Key_Left, 19},
                          {Qt::Key_Down, 19},  {Qt::Key_PageUp, 26}, {Qt::Key_PageDown, 14},
                          {Qt::Key_Home, 1},   {Qt::Key_End, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(w_->P.TW, 20);
        focus(w_->TrackBarTW);
        const int before = steps();
        key(c.key);
        EXPECT_EQ(w_->P.TW, c.tw);
        EXPECT_EQ(w_->EditTW->text(), QString::number(c.tw));
        EXPECT_EQ(steps(), before + 1);
        w_->Undo();
        EXPECT_EQ(w_->P.TW, 20);
    }
    // At a bound a key changes nothing and adds no step.
    focus(w_->TrackBarTW);
    key(Qt::Key_End);
    const int atEnd = steps();
    key(Qt::Key_Right);
    EXPECT_EQ(w_->P.TW, 60);
    EXPECT_EQ(steps(), atEnd);
    // The spread change steps by a thousandth, a tenth of a per cent as its box shows it.
    focus(w_->TrackBarGR);
    key(Qt::Key_Right);
    EXPECT_EQ(w_->EditGR->text(), w_->formatGR(87.1L));
}

TEST_F(Keyboard, ArrowsMoveTheCheckRoundARadioGroup) {
    focus(w_->RadioButton2Div);
    const int before = steps();
    key(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), w_->RadioButton3Div);
    EXPECT_TRUE(w_->RadioButton3Div->IsChecked());
    EXPECT_FALSE(w_->RadioButton2Div->IsChecked());
    EXPECT_EQ(w_->P.ND, 3);
    EXPECT_EQ(steps(), before + 1);
    // Left from the first button wraps round to the last.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), w_->RadioButtonLR);
    EXPECT_EQ(w_->P.ND, 1);
    EXPECT_EQ(steps(), before + 3);
    // The group stays one Tab stop, now at its new checked button.
    EXPECT_EQ(w_->RadioButtonLR->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(w_->RadioButton2Div->focusPolicy(), Qt::ClickFocus);
    w_->Undo();
    EXPECT_EQ(w_->P.ND, 2);
    EXPECT_TRUE(w_->RadioButton2Div->IsChecked());
}

TEST_F(Keyboard, SpaceAndReturnPressButtonsAndTheEmblem) {
    const int32_t nb = w_->P.NB;
    focus(w_->CornerButtonDraw);
    const int before = steps();
    key(Qt::Key_Return);
    EXPECT_EQ(w_->P.NB, nb + 1);
    key(Qt::Key_Space);
    EXPECT_EQ(w_->P.NB, nb + 2);
    key(Qt::Key_Enter);
    EXPECT_EQ(w_->P.NB, nb + 3);
    EXPECT_EQ(steps(), before + 3);
    focus(w_->Button3);
    key(Qt::Key_Return);
    EXPECT_EQ(w_->P.NB, 12);  // preset C
    focus(w_->CheckBoxWB);
    key(Qt::Key_Space);
    EXPECT_TRUE(w_->P.WB);
    focus(w_->Image2);
    key(Qt::Key_Return);
    key(Qt::Key_Space);
    ASSERT_EQ(ui_.infos.size(), 2u);
    EXPECT_EQ(ui_.infos[0], aboutText());
    focus(w_->CornerButtonOption);
    key(Qt::Key_Return);
    EXPECT_EQ(ui_.dialogs, std::vector<QString>{u"Save your favorite trees"_s});
}

QAccessibleInterface* accessible(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

TEST_F(Keyboard, ScreenReadersSeeRolesNamesAndValues) {
    QAccessibleInterface* bar = accessible(w_->TrackBarCBL);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::Slider);
    EXPECT_EQ(bar->text(QAccessible::Name), u"Centre-branch length"_s);
    EXPECT_EQ(bar->text(QAccessible::Value), u"100"_s);
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toFloat(), 10.0f);
    EXPECT_EQ(value->maximumValue().toFloat(), 300.0f);
    // Setting the value is a change by the user: one undo step, clamped as the bar clamps.
    const int before = steps();
    value->setCurrentValue(400);
    EXPECT_EQ(w_->P.CBL, 300);
    EXPECT_EQ(w_->EditCBL->text(), u"300"_s);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(accessible(w_->TrackBarGR)->text(QAccessible::Value), w_->formatGR(87.0L));

    for (RadioButton* r : w_->findChildren<RadioButton*>()) {
        EXPECT_EQ(accessible(r)->role(), QAccessible::RadioButton) << r->objectName().toStdString();
    }
    QAccessibleInterface* box = accessible(w_->EditTW);
    EXPECT_EQ(box->text(QAccessible::Name), u"Trunk width value"_s);
    EXPECT_EQ(box->text(QAccessible::Value), u"20"_s);
    EXPECT_TRUE(box->state().readOnly);

    QAccessibleInterface* picture = accessible(w_->Image1);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), u"Tree picture"_s);
    EXPECT_EQ(picture->text(QAccessible::Description), u"Tree, 5 levels, two-way"_s);
    w_->RadioButton3Div->click();
    w_->CornerButtonBack->click();
    w_->CornerButtonBack->click();
    w_->CornerButtonBack->click();
    w_->CornerButtonBack->click();
    EXPECT_EQ(picture->text(QAccessible::Description), u"Tree, 1 level, three-way"_s);

    QAccessibleInterface* emblem = accessible(w_->Image2);
    EXPECT_EQ(emblem->role(), QAccessible::Button);
    EXPECT_EQ(emblem->text(QAccessible::Name), u"About Ramelo"_s);
    ASSERT_NE(emblem->actionInterface(), nullptr);
    emblem->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    ASSERT_EQ(ui_.infos.size(), 1u);
    EXPECT_EQ(ui_.infos[0], aboutText());
}

TEST_F(Keyboard, FavouritesRowsNameTheirSlot) {
    TOptionFrm dialog(*w_);
    EXPECT_EQ(accessible(dialog.ButtonClear[2])->text(QAccessible::Name), u"Clear 03"_s);
    EXPECT_EQ(accessible(dialog.Edit[2])->text(QAccessible::Name), u"Name of slot 3"_s);
    EXPECT_EQ(accessible(dialog.ButtonClear[9])->text(QAccessible::Name), u"Clear 10"_s);
    EXPECT_EQ(dialog.ButtonClear[9]->text(), u"Clear"_s);
    EXPECT_EQ(accessible(dialog.Image1)->role(), QAccessible::Button);
    // The emblem opens the about box from the keyboard too.
    dialog.show();
    dialog.Image1->setFocus();
    QTest::keyClick(dialog.Image1, Qt::Key_Space);
    ASSERT_EQ(ui_.infos.size(), 1u);
    EXPECT_EQ(ui_.infos[0], aboutText());
}

}  // namespace
}  // namespace ramelo::test
