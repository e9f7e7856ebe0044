// Where the window opens: the stored placement where its title bar can be reached, otherwise
// on the nearest screen.
#include <gtest/gtest.h>

#include "app/ScreenPlacement.h"
#include "tests/app/AppFixture.h"

namespace ramelo::test {
namespace {

// Each row gives a stored rectangle as x, y, width, height and the one expected for it. A
// placement that can be reached comes back unchanged, even with its lower part off the screen;
// otherwise it is moved only as far as needed to lie on the nearest screen.
TEST(ScreenPlacement, KeepsAReachablePlacementAndMovesAnUnreachableOneOntoTheNearestScreen) {
    // A wide screen and a smaller one to its right whose top is lower.
    const std::vector<QRect> two = {{0, 0, 1920, 1080}, {1920, 200, 1280, 824}};
    const std::vector<QRect> one = {{0, 0, 1280, 1024}};
    struct Case {
        const char* what;
        std::vector<QRect> screens;
        QRect stored;
        QRect opens;
    };
    // The limit is 48 pixels of the bar's width: x 1232 leaves 1280 - 1232 = 48 and stays, x 1233
    // leaves 47 and moves to 1280 - 800 = 480. The unplugged monitor's window also gets y 1024 -
    // 600 = 424. In the last case with two screens the window starts 6 rows below the lower
    // screen, which ends at 1024, but 80 columns right of the wide one, so the lower screen is
    // nearer.
    const Case cases[] = {
        {"default placement", one, {5, 5, 800, 600}, {5, 5, 800, 600}},
        {"lower part off the screen, title bar on it",
         one,
         {300, 900, 800, 600},
         {300, 900, 800, 600}},
        {"48 pixels of the bar at the right edge", one, {1232, 10, 800, 600}, {1232, 10, 800, 600}},
        {"only 47 pixels of the bar", one, {1233, 10, 800, 600}, {480, 10, 800, 600}},
        {"monitor unplugged: far off to the lower right",
         one,
         {3000, 2000, 800, 600},
         {480, 424, 800, 600}},
        {"off to the left", one, {-2000, 100, 900, 650}, {0, 100, 900, 650}},
        {"title bar above the screen", one, {100, -100, 800, 600}, {100, 0, 800, 600}},
        {"half the bar above the screen is still reachable",
         one,
         {100, -12, 800, 600},
         {100, -12, 800, 600}},
        {"too large for the screen: shrinks to it",
         one,
         {4000, 50, 1920, 1200},
         {0, 0, 1280, 1024}},
        {"on the second screen", two, {2000, 300, 800, 600}, {2000, 300, 800, 600}},
        {"in the gap above the lower screen: onto it",
         two,
         {2500, 100, 800, 600},
         {2400, 200, 800, 600}},
        {"just below the lower screen: onto it, not the wide one",
         two,
         {2000, 1030, 800, 600},
         {2000, 424, 800, 600}},
        {"no screens: as stored", {}, {3000, 2000, 800, 600}, {3000, 2000, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 24 is the height of the title bar, so y -12 leaves half of it visible.
        EXPECT_EQ(placeOnScreens(c.stored, c.screens, 24), c.opens);
    }
}

// Unlike above, a frame can be changed here although its title bar is within reach: the size alone
// is reason enough.
TEST(ScreenPlacement, AFrameLargerThanItsScreenShrinksOntoItButNotBelowTheMinimum) {
    const std::vector<QRect> one = {{0, 0, 1280, 1024}};
    const std::vector<QRect> two = {{0, 0, 1920, 1080}, {1920, 200, 1280, 824}};
    const std::vector<QRect> small = {{0, 0, 640, 480}};
    const QSize minimum(800, 600);
    struct Case {
        const char* what;
        std::vector<QRect> screens;
        QRect stored;
        QRect opens;
    };
    // Width and height are treated separately. The 900 x 1200 frame loses only height and moves up
    // to y 0, keeping x 100 because 100 + 900 fits into 1280. On the 640 x 480 screen 800 x 600
    // cannot shrink further and is left where it was, while 1000 x 700 goes down to the minimum
    // and to the screen's corner.
    const Case cases[] = {
        {"stored on a larger desktop", one, {5, 5, 3000, 2000}, {0, 0, 1280, 1024}},
        {"only too tall: keeps its x and width", one, {100, 50, 900, 1200}, {100, 0, 900, 1024}},
        {"too wide and off the right edge", one, {900, 10, 1500, 700}, {0, 10, 1280, 700}},
        {"on the smaller second screen", two, {2000, 300, 1920, 1080}, {1920, 200, 1280, 824}},
        {"a screen below the minimum keeps 800 x 600 where it was",
         small,
         {5, 5, 800, 600},
         {5, 5, 800, 600}},
        {"larger than the minimum on that screen: down to the minimum",
         small,
         {5, 5, 1000, 700},
         {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placeOnScreens(c.stored, c.screens, 24, minimum), c.opens);
    }
}

// The window takes the rule at creation, with the screens of the desktop it runs on (the
// offscreen platform: one screen of 800 x 600 at the origin).
TEST_F(AppTest, TheWindowOpensOnAScreen) {
    const std::vector<QRect> screens = TForm1::screenAreas();
    ASSERT_EQ(screens.size(), 1u);
    const QRect screen = screens.front();
    // The expected rectangles below are worked out for a screen with room for 800 x 600, so a
    // smaller one stops the test here.
    ASSERT_GE(screen.width(), 800);
    ASSERT_GE(screen.height(), 600);
    struct Case {
        QByteArray window;
        QRect opens;
    };
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: on a screen 800 wide
    // at the origin, 799 + 1 - 800 gives x 0. Rows without Width and Height expect 800 x 600. In
    // the last row 940 is 40 + 900, the right edge of the stored window.
    const Case cases[] = {
        {"Left=3000\r\nTop=2000\r\n",
         {screen.right() + 1 - 800, screen.bottom() + 1 - 600, 800, 600}},
        {"Left=-5000\r\nTop=10\r\n", {screen.left(), 10, 800, 600}},
        {"Left=40\r\nTop=30\r\nWidth=800\r\nHeight=650\r\n", {40, 30, 800, 650}},
        // Wider than the screen: as wide as the screen, and on it.
        {"Left=40\r\nTop=30\r\nWidth=900\r\nHeight=650\r\n",
         screen.width() >= 940 ? QRect(40, 30, 900, 650)
                               : QRect(screen.left(), 30, screen.width(), 650)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.toStdString());
        // Written before the window is made, as the placement is read and corrected during
        // construction; the window is never shown here.
        writeIni("[Window]\r\n" + c.window);
        TForm1 w(iniPath());
        EXPECT_EQ(QRect(w.Left(), w.Top(), w.Width(), w.Height()), c.opens);
    }
}

}  // namespace
}  // namespace ramelo::test
