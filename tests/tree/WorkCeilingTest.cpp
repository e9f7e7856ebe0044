// The work ceiling of a pass: what each operation weighs, that a pass of hand-edited values
// stops at the ceiling, and that no tree the panel's ranges allow comes near it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/tree/TreeTestUtil.h"
#include "tree/PassBudget.h"

namespace ramelo::test {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(WorkCeilingTest, AreasOfShapesWithinThePicture) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PassBudget b;  // onto a picture of 200 x 100
    b.start(200, 100);
    const double rows = PassBudget::kRowArea * 100;  // a wide shape over all the rows
    struct Case {
        const char* name;
        double area, expected;
    } cases[] = {
        {"line inside", b.lineArea({50, 50}, {150, 50}, 10), 110 * 10},
        // Only the 102 sqrt 2 pixels within the picture (widened by half the pen) count.
        {"thin diagonal far longer than the picture", b.lineArea({-1e6f, -1e6f}, {1e6f, 1e6f}, 2),
         (102 * std::sqrt(2.0) + 2) * 2},
        {"line outside", b.lineArea({300, 50}, {400, 50}, 10), 0},
        {"line not finite", b.lineArea({nan, 50}, {100, 50}, 10), 0},
        {"line to infinity", b.lineArea({0, 50}, {inf, 50}, 10), 0},
        {"widest narrow pen: no rows", b.lineArea({100, 50}, {100, 50}, 96), 96 * 96},
        {"wide pen: its rows too", b.lineArea({100, 50}, {100, 50}, 100), 100 * 100 + rows},
        {"pen over the whole picture", b.lineArea({100, 50}, {100, 50}, 1e6f), 200 * 100 + rows},
        // As its line, and its pieces: 8 for a second difference of 10 pixels.
        {"straight cubic", b.cubicArea({50, 50}, {80, 50}, {120, 50}, {150, 50}, 10),
         110 * 10 + 8 * PassBudget::kPieceArea},
        // A straight run far out of the picture: only its box within the picture counts, and
        // its 23 pieces (a second difference of 100 pixels).
        {"cubic leaving the picture", b.cubicArea({100, 50}, {1e5f, 50}, {2e5f, 50}, {3e5f, 50}, 2),
         101 * 2 + 23 * PassBudget::kPieceArea},
        // A bend of hundreds of thousands of pixels: the most pieces a curve is drawn in.
        {"cubic bent far out of the picture",
         b.cubicArea({100, 50}, {100, 1e6f}, {150, 1e6f}, {150, 50}, 2),
         -1024 * PassBudget::kPieceArea},
        {"cubic outside", b.cubicArea({300, 50}, {400, 0}, {500, 0}, {600, 50}, 4), 0},
        {"disc", b.ringArea(RectF{90, 40, 110, 60}, -1), kPi * 10 * 10},
        {"ring", b.ringArea(RectF{90, 40, 110, 60}, 4), kPi * (12 * 12 - 8 * 8)},
        {"ring with no hole", b.ringArea(RectF{90, 40, 110, 60}, 40), kPi * 30 * 30},
        {"wide disc: its rows too", b.ringArea(RectF{50, 0, 150, 100}, -1), kPi * 50 * 50 + rows},
        {"inverted rectangle", b.ringArea(RectF{110, 60, 90, 40}, -1), kPi * 10 * 10},
        {"ellipse not finite", b.ringArea(RectF{0, 0, inf, 10}, -1), 0},
    };
    for (const Case& c : cases) {
        if (c.expected < 0) {  // the pieces, and no more than the part of the box within
            EXPECT_GT(c.area, -c.expected) << c.name;
            EXPECT_LT(c.area, -c.expected + 200 * 100) << c.name;
            continue;
        }
        EXPECT_NEAR(c.area, c.expected, 1e-6 * c.expected + 1e-9) << c.name;
    }
}

TEST(WorkCeilingTest, TheCeilingEndsThePassAndRefusesEverythingAfter) {
    PassBudget b;
    b.start(4000, 3000);
    EXPECT_DOUBLE_EQ(b.limit(), PassBudget::kMostArea);
    b.start(100, 100);  // a small picture: a number of pictures
    EXPECT_DOUBLE_EQ(b.limit(), PassBudget::kPictures * 100 * 100);
    // Whole-picture strokes: the ones that fit are drawn, the one past the ceiling is not, and
    // nothing after it, however small.
    int drawn = 0;
    while (b.line({50, 50}, {50, 50}, 1e5f)) ++drawn;
    const double each = 100.0 * 100 + PassBudget::kRowArea * 100;
    EXPECT_EQ(drawn, static_cast<int>(b.limit() / each));
    EXPECT_TRUE(b.spent());
    EXPECT_FALSE(b.line({10, 10}, {11, 11}, 1));
    EXPECT_FALSE(b.disc(RectF{0, 0, 1, 1}));
    // Shapes off the picture weigh nothing and never spend it.
    b.start(100, 100);
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(b.line({-500, -500}, {-400, -400}, 50));
    EXPECT_EQ(b.used(), 0);
}

// The values of a settings file that froze the window for seconds at every repaint: a trunk
// 20000 pixels wide and no length, two-way at the level ceiling, translucent, winding, leaves
// and no culling.
TreeParams frozenTree() {
    TreeParams p;
    p.TW = 19968;
    p.TL = 0;
    p.BL = -2138626944;
    p.BW = 19200;
    p.GR = 0.87000002711775426;
    p.CBL = 2147483647;
    p.NB = 14;  // the level ceiling of 2147483647
    p.LFOn = true;
    p.LT = 2147466751;
    p.BLVar = p.BWVar = p.RandDiv = p.WB = true;
    p.ND = 2147483647;
    p.BDir = 2130771967;
    p.MaxNB = 14;
    p.LeafSize = 20;
    p.DrawRange = 2147481849;
    p.TrColor = colourField(0x80402010);
    p.ChgColor = colourField(0x01030507);
    return p;
}

int drawingOps(const std::vector<DrawOp>& ops) {
    int n = 0;
    for (const DrawOp& op : ops) {
        n += op.kind == DrawOp::Kind::Line || op.kind == DrawOp::Kind::Cubic ||
             op.kind == DrawOp::Kind::FillEllipse || op.kind == DrawOp::Kind::DrawEllipse;
    }
    return n;
}

TEST(WorkCeilingTest, HandEditedValuesStopAtTheCeiling) {
    const TreeParams p = frozenTree();
    for (const PassFrame& frame :
         {PassFrame::forPicture(1916, 882), PassFrame::forPicture(796, 402),
          PassFrame::forPicture(128, 128)}) {
        RecordingCanvas rec;
        SeededRandom random(1);
        TreeDrawer drawer(p, rec, random);
        drawer.Ramelo1(frame);
        EXPECT_TRUE(drawer.budget().spent());
        // The pass painted what fitted, a small part of its 32767 strokes and 16384 leaves.
        const int drawn = drawingOps(rec.ops());
        EXPECT_GT(drawn, 10);
        EXPECT_LT(drawn, 6000);
        // What it painted weighs no more than the ceiling, weighed afresh.
        PassBudget again;
        again.start(frame.pictureWidth(), frame.pictureHeight());
        float pen = 1;
        for (const DrawOp& op : rec.ops()) {
            switch (op.kind) {
                case DrawOp::Kind::SetStroke:
                    pen = op.thickness;
                    break;
                case DrawOp::Kind::Line:
                    ASSERT_TRUE(again.line(op.p[0], op.p[1], pen));
                    break;
                case DrawOp::Kind::Cubic:
                    ASSERT_TRUE(again.cubic(op.p[0], op.p[1], op.p[2], op.p[3], pen));
                    break;
                case DrawOp::Kind::FillEllipse:
                    ASSERT_TRUE(again.disc(op.rect));
                    break;
                case DrawOp::Kind::DrawEllipse:
                    ASSERT_TRUE(again.ring(op.rect, pen));
                    break;
                default:
                    break;
            }
        }
        EXPECT_LE(again.used(), again.limit());
    }
}

TEST(WorkCeilingTest, TreesWithinThePanelsRangesStayFarBelowIt) {
    // The heaviest corners of the panel's ranges at the level ceiling, with the largest leaves
    // and no culling: most of the work is leaves of radius 20 heaped on a trunk of 3 pixels.
    struct Case {
        int32_t TW, TL, BL, BW;
        long double GR;
        int32_t CBL, ND, NB, BDir;
        bool WB;
    } cases[] = {
        {60, 3, 150, 36, 1.5L, 300, 3, 9, 1, true},
        {60, 3, 150, 36, 0.5L, 100, 3, 9, 0, true},
        {60, 3, 100, 1, 0.5L, 300, 3, 9, 0, false},
        {60, 3, 150, 1, 1.5L, 100, 3, 9, 1, true},
        {60, 3, 150, 36, 1.5L, 300, 2, 14, 1, true},
        {60, 400, 150, 150, 1.5L, 300, 2, 14, 2, true},
        {60, 3, 100, 1, 0.5L, 300, 1, 14, 0, false},
        {1, 3, 150, 150, 0.5L, 100, 3, 9, 1, true},
        {60, 400, 100, 90, 1.0L, 100, 2, 14, 0, true},
    };
    for (const Case& c : cases) {
        for (int32_t leafSize : {20, -20}) {
            TreeParams p;
            p.TW = c.TW;
            p.TL = c.TL;
            p.BL = c.BL;
            p.BW = c.BW;
            p.GR = c.GR;
            p.CBL = c.CBL;
            p.ND = c.ND;
            p.NB = c.NB;
            p.BDir = c.BDir;
            p.WB = c.WB;
            p.LFOn = true;
            p.LT = 3;
            p.LeafSize = leafSize;
            p.DrawRange = 1000000;
            for (const PassFrame& frame :
                 {PassFrame::forPicture(796, 402), PassFrame::forPicture(1916, 882)}) {
                RecordingCanvas canvas;
                SeededRandom random(11);
                TreeDrawer drawer(p, canvas, random);
                drawer.Ramelo1(frame);
                EXPECT_LT(drawer.budget().used(), 0.85 * drawer.budget().limit())
                    << c.TW << " " << c.TL << " " << c.BL << " " << c.BW << " ND " << c.ND;
            }
        }
    }
}

}  // namespace
}  // namespace ramelo::test
