// The window's own controls: the float track bar, radio groups by name, and the captioned
// controls that keep their painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOption>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <optional>

#include "widgets/Caption.h"
#include "widgets/CheckBox.h"
#include "widgets/CornerButton.h"
#include "widgets/Frame.h"
#include "widgets/RadioButton.h"
#include "widgets/TrackBar.h"
#include "widgets/ValueBox.h"

namespace ramelo::test {
namespace {

// The cases run in order on one bar, so each starts from the value the case before it left. Change
// counts by the clamped result, not by what was assigned: 500 takes 75.25 to 150 and raises it
// once, then 151 clamps to the 150 already held and raises nothing. NaN leaves the value at 10.
TEST(TrackBarTest, AssignmentClampsAndRaisesChangeOnlyOnARealChange) {
    TrackBar bar;
    bar.setRange(10, 150);
    int changes = 0;
    // Connected after the first setRange(), so a change that call may raise is not counted.
    QObject::connect(&bar, &TrackBar::Change, [&] { ++changes; });
    struct Case {
        float assigned;
        float value;
        int changes;
    };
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
    // The move from 10 to 120 just above raised a change of its own. Starting again from zero
    // leaves only the one that narrowing causes when 120 becomes 100.
    changes = 0;
    bar.setRange(10, 100);
    EXPECT_EQ(bar.Value(), 100);
    EXPECT_EQ(changes, 1);
}

// A drag is relative to where the thumb was grabbed and follows the mouse by fractions of a value.
// It goes on while the mouse is outside the bar, and the value then stays at the end of the range.
TEST(TrackBarTest, ThumbFollowsTheMouseWithoutSnapping) {
    QWidget window;
    auto* bar = new TrackBar(&window);
    bar->setGeometry(0, 0, 126, 19);
    bar->setRange(500, 1500);
    bar->setValue(920);
    window.show();
    EXPECT_EQ(bar->focusPolicy(), Qt::StrongFocus);
    // Pressing on the thumb keeps it where it is; moving the mouse moves it by the same amount.
    const double x0 = bar->xOfValue(920);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(static_cast<int>(x0), 9));
    // The cast drops the fraction of x0, so the press can land almost a pixel left of the thumb's
    // place. The tolerance of 20 in a range of 1000 leaves room for the value of that pixel.
    EXPECT_NEAR(bar->Value(), 920, 1000.0 / 50);
    // Read after the press, so the next check compares only the movement and not any small shift
    // the press made.
    const float grabbed = bar->Value();
    QTest::mouseMove(bar, QPoint(static_cast<int>(x0) + 7, 9));
    // Seven pixels of mouse must be worth the same as seven pixels on the bar's own scale. The
    // tolerance of 0.01 would catch a value rounded to whole numbers or to whole steps.
    EXPECT_NEAR(bar->Value() - grabbed, bar->valueAtX(x0 + 7) - bar->valueAtX(x0), 0.01);
    // Both this point and the next lie outside the 126 pixels of the bar, at -50 and at 500, so
    // they would map to values beyond 500 and 1500 if the drag did not clamp.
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

TEST(TrackBarTest, KeptPaintingFollowsTheThumbAndThePress) {
    // In the window's buffer (the kept painting) as painted directly (a grab), at every step;
    // and the thumb's place shows: each value looks unlike the last.
    QWidget window;
    window.resize(160, 40);
    auto* bar = new TrackBar(&window);
    bar->setGeometry(10, 10, 126, 19);
    bar->setRange(0, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // repaint() paints at once instead of waiting for the event loop, so the screen grab that
    // follows sees the current state. The crop and the fixed format make the image comparable
    // pixel by pixel with the one painted directly.
    auto shown = [&] {
        window.repaint();
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .copy(bar->geometry())
            .convertToFormat(QImage::Format_RGB32);
    };
    // The bar painted directly, over the window's background.
    auto direct = [&] {
        QImage image(bar->size(), QImage::Format_RGB32);
        // A new QImage has undefined pixels, and whatever the grab leaves transparent shows what
        // is under it. The fill gives those places the colour they have in the window.
        image.fill(window.palette().color(QPalette::Window));
        // The painter is a temporary that ends with this statement, so the image is complete and
        // no longer being painted on when it is returned.
        QPainter(&image).drawPixmap(0, 0, bar->grab());
        return image;
    };
    // Starts as a null image, which equals no painted one, so the first step passes the comparison
    // with it.
    QImage last;
    // The return to 50 must replace the painting of 100. The step from 50 to 51 is the finest:
    // over 126 pixels a hundredth of the range is little more than one pixel, and it must still
    // show.
    for (float v : {0.0f, 50.0f, 100.0f, 50.0f, 51.0f}) {
        SCOPED_TRACE(v);
        bar->setValue(v);
        const QImage now = shown();
        EXPECT_NE(now, last);
        EXPECT_EQ(now, direct());
        EXPECT_EQ(now, shown());  // painted again unchanged (and kept for the next step)
        last = now;
    }
    const QPoint thumb(static_cast<int>(bar->xOfValue(bar->Value())), 9);
    // The value need not change here: the pressed look alone must reach the window, and must go
    // again on release.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    const QImage pressed = shown();
    EXPECT_EQ(pressed, direct());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    EXPECT_EQ(shown(), direct());
}

// A widget that fills itself with one colour.
class Patch : public QWidget {
  public:
    using QWidget::QWidget;
    // Assigning it does not repaint; the caller has to call update() afterwards.
    QColor colour = QColor(90, 140, 200);

  protected:
    // The colour is painted here and not set through the palette or autoFillBackground, so no
    // property of the widget tells what it fills itself with.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// A control's painting is kept on the colour under it only where that colour is all that lies
// there: anything else painted beneath it leaves the colour unknown.
TEST(PaintCacheTest, TheColourUnderAControlIsKnownOnlyWhereNothingElsePaintsThere) {
    const QColor windowColour = QApplication::palette().color(QPalette::Window);
    const QColor fill(200, 230, 200);
    const auto caption = [](QWidget* parent, QRect at) {
        auto* c = new Caption(QStringLiteral("caption"), parent);
        c->setGeometry(at);
        return c;
    };
    const auto frame = [](QWidget* parent) {
        auto* f = new Frame(parent);
        f->setFrameShape(QFrame::StyledPanel);
        f->setGeometry(5, 5, 150, 80);
        return f;
    };
    // The rectangle is relative to the control's parent. In the frame, which stands at (5, 5), it
    // starts at (15, 15) of the window.
    const QRect inside(10, 10, 80, 20);  // in the frame, clear of its border
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget* window)> place;  // makes the control
        QColor colour;                                   // invalid: not known
    };
    // Siblings stack in the order they are made, the later above the earlier, so the order of the
    // calls in each case decides what lies under the control. A frame or an empty label lets the
    // window's colour through, while a plain QWidget in between already makes the answer unknown.
    const Case cases[] = {
        {"on the window", [&](QWidget* w) { return caption(w, inside); }, windowColour},
        {"in a frame", [&](QWidget* w) { return caption(frame(w), inside); }, windowColour},
        {"over a frame's border",
         [&](QWidget* w) { return caption(frame(w), QRect(0, 10, 80, 20)); }, QColor()},
        {"over a sibling below it",
         [&](QWidget* w) {
             (new Patch(w))->setGeometry(0, 0, 30, 30);
             // Made after the patch, so it lies above it. The patch reaches to 29 both ways and
             // the caption begins at 10, so a corner of the caption is over the patch, and a
             // partial overlap is enough to make the colour unknown.
             return caption(w, inside);
         },
         QColor()},
        {"under a sibling above it",
         [&](QWidget* w) {
             // The same overlap with the order reversed: the patch covers the caption instead of
             // lying under it, so the colour underneath stays known.
             QWidget* c = caption(w, inside);
             (new Patch(w))->setGeometry(0, 0, 30, 30);
             return c;
         },
         windowColour},
        {"in a frame over a sibling of the frame",
         [&](QWidget* w) {
             (new Patch(w))->setGeometry(20, 20, 10, 10);
             // The patch is a sibling of the frame, not of the caption. It covers 20 to 29 of the
             // window both ways, inside the caption's 15 to 94 by 15 to 34, so looking only at the
             // caption's own siblings would miss it.
             return caption(frame(w), inside);
         },
         QColor()},
        {"in a container that fills itself",
         [&](QWidget* w) {
             // The container fills itself from its palette, so its colour and not the window's is
             // the answer, found through the frame in between.
             auto* box = new QWidget(w);
             box->setGeometry(5, 5, 150, 80);
             QPalette pal = box->palette();
             pal.setColor(QPalette::Window, fill);
             box->setPalette(pal);
             box->setAutoFillBackground(true);
             return caption(frame(box), inside);
         },
         fill},
        {"in a container that paints", [&](QWidget* w) { return caption(new Patch(w), inside); },
         QColor()},
        {"in a plain container", [&](QWidget* w) { return caption(new QWidget(w), inside); },
         QColor()},
        {"in an empty label in a frame",
         [&](QWidget* w) {
             // A QLabel without text or pixmap has nothing to paint, so two levels lie between the
             // caption and the window and the colour is still known.
             auto* rows = new QLabel(frame(w));
             rows->setGeometry(10, 10, 120, 60);
             return caption(rows, QRect(0, 0, 80, 20));
         },
         windowColour},
        {"in a label that shows a text",
         [&](QWidget* w) { return caption(new QLabel(QStringLiteral("x"), w), inside); }, QColor()},
        {"in a frame with a style sheet",
         [&](QWidget* w) {
             QFrame* f = frame(w);
             // The style sheet paints a background that the frame's palette does not tell, so the
             // palette's colour would be a wrong answer here.
             f->setStyleSheet(QStringLiteral("QFrame { background: rgb(250, 240, 200); }"));
             return caption(f, inside);
         },
         QColor()},
        {"on a window whose background is clear",
         [&](QWidget* w) {
             w->setAttribute(Qt::WA_TranslucentBackground);
             return caption(w, inside);
         },
         QColor()},
        {"in a colour of its own",
         [&](QWidget* w) {
             // Nothing under the caption differs from the first case; only its own palette does,
             // and that alone must make the answer unknown.
             QWidget* c = caption(w, inside);
             QPalette pal = c->palette();
             pal.setColor(QPalette::Window, fill);
             c->setPalette(pal);
             return c;
         },
         QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A window for each case, so that no widget of an earlier case lies under the control. It
        // deletes everything the case placed on it.
        QWidget window;
        window.resize(160, 90);
        QWidget* control = c.place(&window);
        window.show();
        const std::optional<QRgb> under = PaintCache::colourUnder(control);
        // A default QColor is invalid, which is how a case says that no colour may be reported.
        ASSERT_EQ(under.has_value(), c.colour.isValid());
        if (under) {
            EXPECT_EQ(QColor(*under), c.colour);
        }
    }
}

// On the screen a control shows what a grab of the window paints, through changes of what
// lies under it: a check box over a patch in its lower half, and a caption in a frame that lies
// over one.
TEST(PaintCacheTest, KeptPaintingsFollowAChangeUnderThem) {
    struct Kind {
        const char* what;
        std::function<void(QWidget* window, Patch* patch)> make;
        QRect patch;  // in the window
    };
    // The check box is given (10, 10, 140, 70) below, so a patch from 45 to 79 fills the lower
    // half of its rows. The second patch lies wholly within the caption's area, but under the
    // frame that holds the caption.
    const Kind kinds[] = {
        {"a check box",
         [](QWidget* window, Patch*) { new CheckBox(QStringLiteral(u"枝がくねる"), window); },
         QRect(10, 45, 140, 35)},
        {"a caption in a frame",
         [](QWidget* window, Patch*) {
             auto* f = new Frame(window);
             f->setFrameShape(QFrame::StyledPanel);
             f->setGeometry(0, 0, 160, 90);
             (new Caption(QStringLiteral(u"枝がくねる"), f))->setGeometry(10, 10, 140, 70);
         },
         QRect(14, 14, 132, 62)},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        QWidget window;
        window.resize(160, 90);
        auto* patch = new Patch(&window);  // below the control, made first
        patch->setGeometry(kind.patch);
        kind.make(&window, patch);
        // Finds a widget only in the check box case; the caption has been placed by its own
        // lambda.
        if (auto* box = window.findChild<CheckBox*>()) box->setGeometry(10, 10, 140, 70);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The last colour repeats the one before it, so a painting kept from the previous step is
        // also met with nothing changed beneath it.
        const QColor colours[] = {QColor(90, 140, 200), QColor(230, 120, 60), QColor(230, 120, 60)};
        for (const QColor& c : colours) {
            patch->colour = c;
            patch->update();
            window.repaint();
            const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                      window.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        patch->hide();  // now the control lies on the window's colour alone
        // The first round follows the change, the second paints again with nothing changed, where
        // a painting kept in the first may be used.
        for (int i = 0; i < 2; ++i) {
            window.repaint();
            const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                      window.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
}

// Qt's own exclusion of radio buttons works among siblings only. Here a and b have different
// parents and share a group, while a and the third button share a parent but not a group, so only
// exclusion by name gives the expected result.
TEST(RadioGroupTest, ExclusionIsByGroupNameAcrossTheWindow) {
    QWidget window;
    auto* left = new QWidget(&window);
    auto* right = new QWidget(&window);
    auto* a = new RadioButton(QStringLiteral("a"), QStringLiteral("g"), left);
    auto* b = new RadioButton(QStringLiteral("b"), QStringLiteral("g"), right);
    auto* other = new RadioButton(QStringLiteral("o"), QStringLiteral("h"), left);
    std::vector<std::pair<QString, bool>> order;
    for (RadioButton* r : {a, b, other}) {
        // The button is captured by value because the loop variable is gone when the signal comes.
        // Each entry keeps the state at the moment of the signal, so the order of the two changes
        // can be checked.
        QObject::connect(r, &RadioButton::Change,
                         [&, r] { order.emplace_back(r->text(), r->isChecked()); });
    }
    window.show();
    a->setIsChecked(true);
    other->setIsChecked(true);
    // Drops the changes raised by the two assignments above, leaving only those of the click.
    order.clear();
    QTest::mouseClick(b, Qt::LeftButton);
    // The button that loses its check reports first, so a handler that acts on the newly checked
    // one finds the old one already unchecked.
    const std::vector<std::pair<QString, bool>> expected{{QStringLiteral("a"), false},
                                                         {QStringLiteral("b"), true}};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(other->isChecked());
    order.clear();
    QTest::mouseClick(b, Qt::LeftButton);  // clicking the checked button changes nothing
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(b->isChecked());
}

TEST(PaintCacheTest, CaptionedControlsPaintAsQtsOwnThroughEveryChange) {
    // Each control that keeps its painting beside the Qt control it paints as, set up alike: in
    // the window's buffer (kept paintings) and in a grab (painted directly) the same pixels as
    // Qt's own, at first, painted again unchanged, and after every change of what decides the
    // look.
    QWidget window;
    window.resize(260, 220);
    struct Pair {
        const char* name;
        QWidget* ours;
        QWidget* theirs;
    };
    const QString text = QStringLiteral(u"枝がくねる");
    auto* corner = new CornerButton(text, 5, &window);
    auto* plainButton = new QPushButton(text, &window);
    // The corner button's look comes with its style sheet, so the plain button needs the same one
    // to be a fair comparison.
    plainButton->setStyleSheet(corner->styleSheet());
    const Pair pairs[] = {
        {"caption", new Caption(text, &window), new QLabel(text, &window)},
        {"check box", new CheckBox(text, &window), new QCheckBox(text, &window)},
        {"radio button", new RadioButton(text, QStringLiteral("g"), &window),
         new QRadioButton(text, &window)},
        {"corner button", corner, plainButton},
        {"push button", new PushButton(text, &window), new QPushButton(text, &window)},
        {"value box", new ValueBox(QStringLiteral("12345"), &window),
         new QLineEdit(QStringLiteral("12345"), &window)},
        {"frame", new Frame(&window), new QFrame(&window)},
    };
    // A frame, not a label (a label is a frame too).
    auto frame = [](QWidget* w) {
        return qobject_cast<QLabel*>(w) ? nullptr : qobject_cast<QFrame*>(w);
    };
    int y = 2;
    for (const Pair& p : pairs) {
        if (QFrame* f = frame(p.ours)) {
            f->setFrameShape(QFrame::StyledPanel);
            frame(p.theirs)->setFrameShape(QFrame::StyledPanel);
        }
        if (auto* box = qobject_cast<QLineEdit*>(p.theirs)) {
            for (auto* b : {qobject_cast<QLineEdit*>(p.ours), box}) {
                b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                b->setReadOnly(true);
            }
        }
        p.ours->setGeometry(2, y, 120, 26);
        p.theirs->setGeometry(130, y, 120, 26);
        p.ours->setFocusPolicy(Qt::NoFocus);  // until a step gives it the focus
        p.theirs->setFocusPolicy(Qt::NoFocus);
        y += 30;
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto setText = [](QWidget* w, const QString& t) {
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
    };
    auto check = [](QWidget* w, bool on) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // A push button is not checkable by default and would ignore setChecked().
            b->setCheckable(true);
            b->setChecked(on);
        }
    };
    struct Change {
        const char* name;
        std::function<void(QWidget*)> apply;
    };
    // The steps build on each other, as nothing is reset between them: the larger font and the red
    // text stay for all that follow. A step that does not concern a control leaves it alone, which
    // tests one more repaint without a change.
    const Change changes[] = {
        {"as made", [](QWidget*) {}},
        {"painted again", [](QWidget*) {}},
        {"checked", [&](QWidget* w) { check(w, true); }},
        {"unchecked", [&](QWidget* w) { check(w, false); }},
        {"new text", [&](QWidget* w) { setText(w, QStringLiteral(u"次の角度の変化(%)")); }},
        {"a pixmap in place of the text",
         [](QWidget* w) {
             if (auto* l = qobject_cast<QLabel*>(w)) {
                 QPixmap pixmap(40, 16);
                 pixmap.fill(Qt::darkBlue);
                 l->setPixmap(pixmap);
             }
         }},
        {"text again", [&](QWidget* w) { setText(w, QStringLiteral(u"次の角度の変化(%)")); }},
        {"text selected",
         [](QWidget* w) {
             // Selects three characters from the second on. By now the box holds the new text and
             // not 12345.
             if (auto* e = qobject_cast<QLineEdit*>(w)) e->setSelection(1, 3);
         }},
        {"selection gone",
         [](QWidget* w) {
             if (auto* e = qobject_cast<QLineEdit*>(w)) e->deselect();
         }},
        {"without a frame",
         [](QWidget* w) {
             if (auto* e = qobject_cast<QLineEdit*>(w)) e->setFrame(false);
         }},
        {"a wider raised box",
         [&](QWidget* w) {
             if (QFrame* f = frame(w)) {
                 f->setFrameStyle(QFrame::Box | QFrame::Raised);
                 f->setLineWidth(2);
                 f->setMidLineWidth(1);
             }
         }},
        {"larger font",
         [](QWidget* w) {
             QFont f = w->font();
             f.setPointSize(f.pointSize() + 3);
             w->setFont(f);
         }},
        {"red text",
         [](QWidget* w) {
             // Labels take their text colour from WindowText and push buttons from ButtonText, so
             // both roles are set.
             QPalette pal = w->palette();
             pal.setColor(QPalette::WindowText, Qt::red);
             pal.setColor(QPalette::ButtonText, Qt::red);
             w->setPalette(pal);
         }},
        {"disabled", [](QWidget* w) { w->setEnabled(false); }},
        {"enabled", [](QWidget* w) { w->setEnabled(true); }},
        {"narrower", [](QWidget* w) { w->resize(70, 26); }},
        {"right to left", [](QWidget* w) { w->setLayoutDirection(Qt::RightToLeft); }},
        {"focused",
         [](QWidget* w) {
             w->setFocusPolicy(Qt::StrongFocus);
             w->setFocus();
         }},
        {"unfocused", [](QWidget* w) { w->clearFocus(); }},
        {"under the mouse", [](QWidget* w) { QTest::mouseMove(w, w->rect().center()); }},
        {"mouse gone", [&](QWidget*) { QTest::mouseMove(&window, QPoint(255, 185)); }},
        {"on another background",
         [](QWidget* w) {
             // The control gets no new setting of its own; only what lies under it changes. The
             // window is shared, so the first pair's call recolours it for all, and the later
             // calls set the same colour again.
             QPalette pal = w->parentWidget()->palette();
             pal.setColor(QPalette::Window, QColor(200, 230, 200));
             w->parentWidget()->setPalette(pal);
         }},
        {"a style sheet that fills the frame",
         [&](QWidget* w) {
             if (QFrame* f = frame(w)) {
                 f->setStyleSheet(QStringLiteral(
                     "QFrame { background: rgb(250, 240, 200); border: 2px solid gray; }"));
             }
         }},
    };
    auto shown = [&](QWidget* w) {
        QCoreApplication::processEvents();  // a value box keeps its new painting after a paint
        window.repaint();
        return window.screen()->grabWindow(window.winId()).toImage().copy(w->geometry());
    };
    for (const Change& c : changes) {
        for (const Pair& p : pairs) {
            SCOPED_TRACE(std::string(p.name) + ", " + c.name);
            // Ours is changed and captured before theirs is touched, because focus and mouse can
            // be on one widget at a time: applying the step to theirs takes them away from ours.
            c.apply(p.ours);
            const QImage ours = shown(p.ours);
            const QImage oursGrabbed = p.ours->grab().toImage();
            c.apply(p.theirs);
            const QImage theirs = shown(p.theirs);
            EXPECT_EQ(ours, theirs);
            EXPECT_EQ(oursGrabbed, p.theirs->grab().toImage());
            shown(p.ours);  // a grab paints directly: the next change meets a kept painting
            // Something was painted: the text at least.
            int inked = 0;
            // Counts the pixels unlike the top left one. Without it two controls that both painted
            // nothing would pass as equal. The frame has no text and passes by the difference
            // between its border and its inside.
            for (int py = 0; py < ours.height(); ++py)
                for (int px = 0; px < ours.width(); ++px)
                    inked += ours.pixel(px, py) != ours.pixel(0, 0);
            EXPECT_GT(inked, 30);
        }
    }
}

}  // namespace
}  // namespace ramelo::test
