// The window's own components: the float track bar and radio groups by name.
#include <QtTest/QTest>

#include "tests/app/AppFixture.h"

namespace ramelo::test {
namespace {

TEST(TrackBarTest, AssignmentClampsAndRaisesChangeOnlyOnARealChange) {
    TrackBar bar;
    bar.setRange(10, 150);
    int changes = 0;
    QObject::connect(&bar, &TrackBar::Change, [&] { ++changes; });
    struct Case {
        float assigned;
        float value;
        int changes;
    };
    // The rows run in order on one bar, each starting from the value the last one left. 500 is
    // clamped to 150 and counts as a change; 151 is then clamped to the same 150 and raises
    // nothing. NaN leaves the bar at 10.
    const Case cases[] = {
        {75, 75, 1},   {75, 75, 0}, {75.25f, 75.25f, 1}, {500, 150, 1},
        {151, 150, 0}, {-3, 10, 1}, {10, 10, 0},         {std::nanf(""), 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assigned);
        changes = 0;
        bar.setValue(c.assigned);
        EXPECT_EQ(bar.Value(), c.value);
        EXPECT_EQ(changes, c.changes);
    }
    // Narrowing the range moves a value that falls outside it.
    bar.setValue(120);
    changes = 0;
    bar.setRange(10, 100);
    EXPECT_EQ(bar.Value(), 100);
    EXPECT_EQ(changes, 1);
}

TEST(TrackBarTest, ThumbFollowsTheMouseWithoutSnapping) {
    QWidget window;
    auto* bar = new TrackBar(&window);
    bar->setGeometry(0, 0, 126, 19);
    bar->setRange(500, 1500);
    bar->setValue(920);
    window.show();
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    // Pressing on the thumb keeps it where it is; moving the mouse moves it by the same amount.
    const double x0 = bar->xOfValue(920);
    // The cast drops the fraction of a pixel, so the press can land slightly off the thumb's exact
    // place; the tolerance of 20, a fiftieth of the range, allows for that.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(static_cast<int>(x0), 9));
    EXPECT_NEAR(bar->Value(), 920, 1000.0 / 50);
    // The movement is measured from the value after the press, which keeps the pixel rounding out
    // of the next check.
    const float grabbed = bar->Value();
    QTest::mouseMove(bar, QPoint(static_cast<int>(x0) + 7, 9));
    EXPECT_NEAR(bar->Value() - grabbed, bar->valueAtX(x0 + 7) - bar->valueAtX(x0), 0.01);
    // Positions outside the widget, on either side, hold the thumb at the end of its range while
    // the button is down.
    QTest::mouseMove(bar, QPoint(-50, 9));
    EXPECT_EQ(bar->Value(), 500);
    QTest::mouseMove(bar, QPoint(500, 9));
    EXPECT_EQ(bar->Value(), 1500);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(500, 9));
    EXPECT_FALSE(bar->isDragging());
    // A press beside the thumb brings the thumb there.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(bar->xOfValue(700)), 9));
    EXPECT_NEAR(bar->Value(), 700, 1000.0 / 50);
}

TEST(RadioGroupTest, ExclusionIsByGroupNameAcrossTheWindow) {
    QWidget window;
    // a and b share a group but not a parent, while a and other share a parent but not a group.
    // Exclusion among siblings, as Qt's autoExclusive does it, would fail both ways here.
    auto* left = new QWidget(&window);
    auto* right = new QWidget(&window);
    auto* a = new RadioButton(QStringLiteral("a"), QStringLiteral("g"), left);
    auto* b = new RadioButton(QStringLiteral("b"), QStringLiteral("g"), right);
    auto* other = new RadioButton(QStringLiteral("o"), QStringLiteral("h"), left);
    std::vector<std::pair<QString, bool>> order;
    for (RadioButton* r : {a, b, other}) {
        QObject::connect(r, &RadioButton::Change,
                         [&, r] { order.emplace_back(r->text(), r->isChecked()); });
    }
    window.show();
    a->setIsChecked(true);
    other->setIsChecked(true);
    // Forgets the changes raised while setting up, so that what follows comes from the click.
    order.clear();
    QTest::mouseClick(b, Qt::LeftButton);
    // The button losing the check must report before the one gaining it.
    const std::vector<std::pair<QString, bool>> expected{{QStringLiteral("a"), false},
                                                         {QStringLiteral("b"), true}};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(other->isChecked());
    order.clear();
    QTest::mouseClick(b, Qt::LeftButton);  // clicking the checked button changes nothing
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(b->isChecked());
}

}  // namespace
}  // namespace ramelo::test
