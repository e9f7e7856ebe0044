// A window that fills its own background only where its buffer does not hold it already: what
// it shows after every change is what a paint that fills everything gives (a grab).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QtTest/QTest>
#include <functional>

#include "widgets/KeptBackground.h"

namespace ramelo::test {
namespace {

// Fills its background as the main window does, leaving out the parts its children cover.
class FilledWindow : public QWidget {
  public:
    FilledWindow() { setAttribute(Qt::WA_OpaquePaintEvent); }
    QRegion filled;  // what the last paint filled

  protected:
    void paintEvent(QPaintEvent* event) override {
        QRegion open(rect());
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()) open -= child->geometry();
        }
        QPainter painter(this);
        const QBrush& brush = palette().brush(backgroundRole());
        filled = kept_.toFill(painter, this, event->region(), open, brush);
        painter.setClipRegion(filled);
        painter.fillRect(rect(), brush);
    }

  private:
    KeptBackground kept_;
};

TEST(KeptBackground, TheWindowShowsWhatFillingEverythingGivesThroughEveryChange) {
    FilledWindow window;
    window.resize(240, 120);
    // Children that leave their pixels behind wherever they were: text blended over the
    // background, and one that paints itself opaque.
    auto* label = new QLabel(QStringLiteral(u"枝がくねる"), &window);
    label->setGeometry(10, 10, 90, 24);
    auto* block = new QLabel(QStringLiteral("block"), &window);
    block->setAutoFillBackground(true);
    QPalette red = block->palette();
    red.setColor(QPalette::Window, Qt::red);
    block->setPalette(red);
    block->setGeometry(120, 60, 50, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto settle = [] {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    };
    const auto rgb = [](const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); };
    struct Step {
        const char* what;
        std::function<void()> action;
        bool fillsOnlyUnderChildren;  // a repaint of a window that holds its background
    };
    const Step steps[] = {
        {"as shown", [] {}, false},
        {"painted again", [&] { window.repaint(); }, true},
        {"a child moved", [&] { label->move(40, 50); }, false},
        // The move's paint filled only what the label left and took: the first whole paint
        // after it fills the rest of what is no longer known.
        {"painted whole twice after the move",
         [&] {
             window.repaint();
             window.repaint();
         },
         true},
        {"a child moved away and back between paints",
         [&] {
             block->move(20, 80);
             window.repaint();
             block->move(120, 60);
             window.repaint();
         },
         false},
        {"a child hidden", [&] { label->hide(); }, false},
        {"shown again", [&] { label->show(); }, false},
        {"a part of the window", [&] { window.repaint(QRect(0, 0, 60, 40)); }, false},
        {"another background",
         [&] {
             QPalette pal = window.palette();
             pal.setColor(QPalette::Window, QColor(200, 230, 200));
             window.setPalette(pal);
         },
         false},
        {"painted again on it", [&] { window.repaint(); }, true},
        {"a larger window", [&] { window.resize(300, 160); }, false},
        {"painted again at that size", [&] { window.repaint(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        settle();
        if (step.fillsOnlyUnderChildren) {
            // Qt paints nothing of the window under the opaque child; under the label it fills.
            EXPECT_EQ(window.filled, QRegion(label->geometry()) - block->geometry());
        }
        const QImage onScreen = rgb(window.screen()->grabWindow(window.winId()).toImage());
        EXPECT_EQ(onScreen, rgb(window.grab().toImage()));
    }
}

}  // namespace
}  // namespace ramelo::test
