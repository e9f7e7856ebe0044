// The drawing pass: picture size, trunk, the segment handed on, the first direction flag,
// winding strokes and a whole tree checked stroke by stroke.
#include <gtest/gtest.h>

#include "tests/tree/TreeTestUtil.h"

namespace ramelo::test {
namespace {

TEST(PassTest, TrunkAndSegmentHandedOn) {
    // With three-way division, NB 1, BL = CBL = 100 and no variation the centre child of the
    // first call continues straight up by exactly the length of the segment handed on.
    struct Case {
        int W, H, TL;
        float trunkX;
        float trunkBottomY;  // the stroke's start (bitmap bottom edge)
        float trunkTopY;
        float handedLength;  // TL minus Round(TL / 5)
    } cases[] = {
        {800, 600, 135, 400.0f, 402, 267, 108}, {801, 600, 135, 400.5f, 402, 267, 108},
        {800, 600, 3, 400.0f, 402, 399, 2},     {800, 600, 12, 400.0f, 402, 390, 10},
        {800, 600, 13, 400.0f, 402, 389, 10},   {1000, 700, 100, 500.0f, 502, 402, 80},
    };
    for (const Case& c : cases) {
        TreeParams p = fixedParams();
        p.ND = 3;
        p.NB = 1;
        p.BL = 100;
        p.CBL = 100;
        p.TL = c.TL;
        RecordingCanvas canvas;
        ScriptedRandom random;
        drawTree(p, PassFrame{c.W, c.H, float(c.W), float(c.H - 198)}, canvas, random);
        const auto& ops = canvas.ops();
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops[0].kind, DrawOp::Kind::Reset);
        EXPECT_EQ(ops[0].width, c.W - 4);
        EXPECT_EQ(ops[0].height, c.H - 198);
        const auto strokes = strokesOf(ops);
        ASSERT_EQ(strokes.size(), 4u);
        EXPECT_EQ(strokes[0].op.p[0], (PointF{c.trunkX, c.trunkBottomY})) << c.TL;
        EXPECT_EQ(strokes[0].op.p[1], (PointF{c.trunkX, c.trunkTopY})) << c.TL;
        EXPECT_EQ(strokes[0].width, 23.0f);
        EXPECT_EQ(strokes[0].argb, 0xFF54300Eu);
        // left, right, centre: the centre is the third stroke of the call.
        EXPECT_EQ(strokes[3].op.p[0], (PointF{c.trunkX, c.trunkTopY}));
        EXPECT_EQ(strokes[3].op.p[1], (PointF{c.trunkX, c.trunkTopY - c.handedLength})) << c.TL;
    }
}

TEST(PassTest, NoLevelsGiveAWhitePictureWithoutDraws) {
    for (int32_t nb : {0, -1, INT32_MIN}) {
        TreeParams p;  // variation on: a draw would be made if anything were drawn
        p.NB = nb;
        RecordingCanvas canvas;
        ScriptedRandom random;
        drawTree(p, PassFrame{}, canvas, random);
        ASSERT_EQ(canvas.ops().size(), 1u);
        EXPECT_EQ(canvas.ops()[0].kind, DrawOp::Kind::Reset);
        EXPECT_EQ(canvas.ops()[0].width, 796);
        EXPECT_EQ(canvas.ops()[0].height, 402);
        EXPECT_EQ(random.drawsMade(), 0u);
    }
}

TEST(PassTest, FirstDirectionFlag) {
    // Alternating division with NB 1: the first call strokes the left child when the flag is
    // true, the right one when it is false (then the centre).
    struct Case {
        bool BLVar, BWVar;
        std::vector<Draw> script;
        bool left;
    } cases[] = {
        {false, false, {}, true},
        {true, false, {{100, 4}, {60, 30}}, true},
        {true, false, {{100, 7}, {60, 30}}, false},
        {false, true, {{100, 0}, {80, 40}}, true},
        {false, true, {{100, 99}, {80, 40}}, false},
        {true, true, {{100, 98}, {60, 30}, {80, 40}}, true},
    };
    for (const Case& c : cases) {
        TreeParams p = fixedParams();
        p.ND = 1;
        p.NB = 1;
        p.BLVar = c.BLVar;
        p.BWVar = c.BWVar;
        RecordingCanvas canvas;
        ScriptedRandom random(c.script);
        drawTree(p, PassFrame{}, canvas, random);
        random.expectExhausted();
        const auto strokes = strokesOf(canvas.ops());
        ASSERT_EQ(strokes.size(), 3u);
        EXPECT_EQ(strokes[1].op.p[1].x < 400.0f, c.left) << c.BLVar << c.BWVar;
        EXPECT_EQ(strokes[2].op.p[1].x, 400.0f);  // the centre goes straight on
    }
}

TEST(PassTest, WindingTrunkTakesEightDrawsBeforeTheFlag) {
    TreeParams p = fixedParams();
    p.WB = true;
    p.BLVar = true;
    p.NB = 1;
    // Trunk from (400, 402) to (400, 267): D = 135, theta = -pi/2.
    ScriptedRandom random({
        {50, 10},  // s = 30 x 135 / 100 = 40.5
        {50, 20},  // p = 50 x 135 / 100 = 67.5
        {100, 3},  // sign1 = -1
        {45, 5},   // Cs.x: cos(-pi/2 - 0.20) x 40.5 = -8.05 -> 392
        {45, 25},  // Cs.y: sin(-pi/2 - 0.40) x 40.5 = -37.30 -> 365
        {100, 8},  // sign2 = +1
        {45, 0},   // Cp.x: cos(-pi/2 + 0.15) x 67.5 = 10.09 -> 410
        {45, 44},  // Cp.y: sin(-pi/2 + 0.59) x 67.5 = -56.09 -> 346
        {100, 1},  // the first direction flag comes after the trunk's draws
        {60, 0},   // the length factor of the first call
    });
    for (int stroke = 0; stroke < 2; ++stroke)
        random.push({{50, 0}, {50, 0}, {100, 0}, {45, 0}, {45, 0}, {100, 0}, {45, 0}, {45, 0}});
    RecordingCanvas canvas;
    drawTree(p, PassFrame{}, canvas, random);
    random.expectExhausted();
    const auto strokes = strokesOf(canvas.ops());
    ASSERT_EQ(strokes.size(), 3u);
    const DrawOp& trunk = strokes[0].op;
    ASSERT_EQ(trunk.kind, DrawOp::Kind::Cubic);
    EXPECT_EQ(trunk.p[0], (PointF{400, 402}));
    EXPECT_EQ(trunk.p[1], (PointF{410, 346}));  // Cp first
    EXPECT_EQ(trunk.p[2], (PointF{392, 365}));
    EXPECT_EQ(trunk.p[3], (PointF{400, 267}));
    // The branches wind from their own starts.
    EXPECT_EQ(strokes[1].op.kind, DrawOp::Kind::Cubic);
    EXPECT_EQ(strokes[1].op.p[0], (PointF{400, 267}));
}

TEST(PassTest, WindingStrokeOfZeroLengthKeepsItsControlPointsOnTheStart) {
    TreeParams p = fixedParams();
    p.WB = true;
    RecordingCanvas canvas;
    ScriptedRandom random(
        {{50, 49}, {50, 49}, {100, 1}, {45, 44}, {45, 44}, {100, 2}, {45, 0}, {45, 0}});
    TreeDrawer drawer(p, canvas, random);
    drawer.DrawWindingBranch(SegmentF{10.5f, 20, 10.5f, 20}, 3);
    random.expectExhausted();
    const auto strokes = strokesOf(canvas.ops());
    ASSERT_EQ(strokes.size(), 1u);
    for (const PointF& q : strokes[0].op.p) EXPECT_EQ(q, (PointF{10.5f, 20}));
    EXPECT_EQ(strokes[0].width, float(BranchThickness(20, 3)));
    EXPECT_EQ(strokes[0].argb, BranchColor(p.TrColor, p.ChgColor, 3));
}

TEST(PassTest, DefaultTreeWithoutRandomOptionsStrokeByStroke) {
    // Worked out separately (double precision, no offset within 1e-6 of a tie): 800 x 600,
    // defaults with BLVar and BWVar off.
    struct Expected {
        PointF from, to;
        float width;
        uint32_t argb;
    } expected[] = {
        {{400, 402}, {400, 267}, 23, 0xFF54300E}, {{400, 267}, {358, 198}, 17, 0xFF5A3412},
        {{400, 267}, {442, 198}, 17, 0xFF5A3412}, {{358, 198}, {306, 166}, 13, 0xFF603816},
        {{358, 198}, {354, 138}, 13, 0xFF603816}, {{306, 166}, {261, 160}, 9, 0xFF663C1A},
        {{306, 166}, {280, 128}, 9, 0xFF663C1A},  {{261, 160}, {228, 168}, 7, 0xFF6C401E},
    };
    TreeParams p = fixedParams();
    for (int pass = 0; pass < 2; ++pass) {  // every pass gives the same tree
        RecordingCanvas canvas;
        ScriptedRandom random;
        drawTree(p, PassFrame{}, canvas, random);
        const auto strokes = strokesOf(canvas.ops());
        ASSERT_EQ(strokes.size(), 63u);
        for (size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(strokes[i].op.kind, DrawOp::Kind::Line);
            EXPECT_EQ(strokes[i].op.p[0], expected[i].from) << i;
            EXPECT_EQ(strokes[i].op.p[1], expected[i].to) << i;
            EXPECT_EQ(strokes[i].width, expected[i].width) << i;
            EXPECT_EQ(strokes[i].argb, expected[i].argb) << i;
        }
        EXPECT_EQ(strokes.back().op.p[0], (PointF{572, 168}));
        EXPECT_EQ(strokes.back().op.p[1], (PointF{594, 181}));
        EXPECT_EQ(strokes.back().width, 5.0f);
        EXPECT_EQ(strokes.back().argb, 0xFF724422u);
        EXPECT_EQ(random.drawsMade(), 0u);
    }
}

}  // namespace
}  // namespace ramelo::test
