// The branch recursion: culling, division and bias fall-backs, the order of random draws,
// leaves, breaks and the bending of directions.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "tests/tree/TreeTestUtil.h"

namespace ramelo::test {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
const SegmentF kHanded{400, 375, 400, 267};  // the default trunk's upper four fifths at 800 x 600

// With an area of 796 x 402 the start may lie up to 5 outside: x from -5 to 801, y from -5 to 407.
// The row with -5.5 shows that the coordinate is not cut to -5 before it is compared.
TEST(BranchTest, CullingTestsTheStartAgainstTheWidenedArea) {
    struct Case {
        float x, y;
        bool drawn;
    } cases[] = {
        {-5, 200, true}, {-6, 200, false}, {801, 200, true},    {802, 200, false},
        {300, -5, true}, {300, -6, false}, {300, 407, true},    {300, 408, false},
        {-5, -5, true},  {801, 407, true}, {-5.5f, 200, false},
    };
    for (const Case& c : cases) {
        TreeParams p;  // variation on: a call that passes the culling draws at once
        RecordingCanvas canvas;
        CountingRandom random;
        TreeDrawer drawer(p, canvas, random);
        drawer.setFrame(PassFrame{800, 600, 796, 402});
        // The end lies far outside: only the start counts.
        drawer.DrawBranch(SegmentF{c.x, c.y, c.x + 5000, c.y - 5000}, 0, true, 1);
        EXPECT_EQ(!canvas.ops().empty(), c.drawn) << c.x << "," << c.y;
        // A culled call must leave the random source untouched, or the branches after it would get
        // other numbers.
        EXPECT_EQ(random.draws() > 0, c.drawn) << c.x << "," << c.y;
    }
}

// An ND outside 1..3 must draw as 2 and a BDir outside 0..2 as 0. The last two rows compare valid
// settings that do differ, so the test can't pass just because the settings have no effect.
TEST(BranchTest, OutOfRangeDivisionAndBiasDrawLikeTheirFallbacks) {
    struct Case {
        int32_t ND, BDir, refND, refBDir;
        bool same;
    } cases[] = {
        {0, 0, 2, 0, true},  {4, 0, 2, 0, true}, {-7, 1, 2, 1, true}, {2, 3, 2, 0, true},
        {3, -1, 3, 0, true}, {1, 7, 1, 0, true}, {3, 0, 2, 0, false}, {2, 1, 2, 0, false},
    };
    for (const Case& c : cases) {
        TreeParams p;
        p.NB = 5;
        p.RandDiv = true;
        p.WB = true;
        p.LFOn = true;
        p.LT = 3;
        TreeParams ref = p;
        p.ND = c.ND;
        p.BDir = c.BDir;
        ref.ND = c.refND;
        ref.BDir = c.refBDir;
        RecordingCanvas a, b;
        // Equal seeds give both trees the same numbers, so a draw more or less in one of them
        // shifts those that follow.
        SeededRandom ra(99), rb(99);
        drawTree(p, PassFrame{}, a, ra);
        drawTree(ref, PassFrame{}, b, rb);
        EXPECT_EQ(a.ops() == b.ops(), c.same) << c.ND << " " << c.BDir;
    }
}

TEST(BranchTest, DrawOrderWithinOneCall) {
    TreeParams p;
    p.ND = 3;
    p.BDir = 1;
    p.WB = true;
    p.LFOn = true;
    p.LT = 3;
    // 29 draws in all: these 4, then 8 for each of the 3 strokes and 1 for the leaf tint. The
    // count of 0 passed to DrawBranch makes it the last level, so no deeper call adds draws.
    ScriptedRandom random({{60, 30}, {80, 1}, {80, 2}, {80, 3}});
    for (int stroke = 0; stroke < 3; ++stroke)
        random.push({{50, 0}, {50, 0}, {100, 0}, {45, 0}, {45, 0}, {100, 0}, {45, 0}, {45, 0}});
    random.push(100, 50);
    RecordingCanvas canvas;
    TreeDrawer drawer(p, canvas, random);
    drawer.DrawBranch(kHanded, 0, true, 1);
    random.expectExhausted();
}

TEST(BranchTest, CentreChildUnderBiasScalesTheDirectionItself) {
    // Upright incoming segment: theta = -pi/2, L = 81. The factor (960 + r) / 1000 turns the
    // centre by up to about 3.6 degrees; at level 1 the bias only normalises.
    struct Case {
        int32_t BDir;
        bool BWVar;
        // -1 means that the centre child makes no draw, so none is scripted.
        int32_t r;
        float x;
    } cases[] = {
        {1, true, 79, 395},  {1, true, 40, 400}, {1, true, 0, 405},
        {1, false, -1, 400}, {0, true, -1, 400},
    };
    // With r = 79 the factor is 1.039 and -90 degrees becomes -93.5, so x moves by 81 * cos =
    // -4.96 and rounds to 395. r = 40 gives exactly 1, and r = 0 gives 0.96, -86.4 degrees and
    // 405. The sine stays close to -1, so y rounds to 267 - 81 = 186 in each row.
    for (const Case& c : cases) {
        TreeParams p = fixedParams();
        p.ND = 1;
        p.BDir = c.BDir;
        p.BWVar = c.BWVar;
        p.NB = 1;
        ScriptedRandom random;
        if (c.BWVar) random.push(80, 40);  // the side child
        if (c.r >= 0) random.push(80, c.r);
        RecordingCanvas canvas;
        TreeDrawer drawer(p, canvas, random);
        drawer.DrawBranch(kHanded, 0, true, 1);
        random.expectExhausted();
        const auto strokes = strokesOf(canvas.ops());
        ASSERT_EQ(strokes.size(), 2u);
        EXPECT_EQ(strokes[1].op.p[1], (PointF{c.x, 186})) << c.r;
    }
}

// The leaf ops of a call: everything after the last stroke.
std::vector<DrawOp> leafOps(const std::vector<DrawOp>& ops) {
    // Needs at least one stroke in ops: with none, last stays 0 and the first operation is
    // dropped. In a deeper tree only the leaves of the final call would be returned, so the tests
    // use it on a single last-level call.
    size_t last = 0;
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].kind == DrawOp::Kind::Line || ops[i].kind == DrawOp::Kind::Cubic) last = i;
    return {ops.begin() + last + 1, ops.end()};
}

RectF square(PointF c, float half) {
    return RectF{c.x - half, c.y - half, c.x + half, c.y + half};
}

TEST(BranchTest, LeavesOrderColoursAndRim) {
    struct Case {
        int32_t ND;
        bool DirLeft;
        std::vector<int> leafChildren;  // indexes into the strokes of the call
    } cases[] = {
        {3, true, {2, 0, 1}},  // centre, left, right
        {2, true, {0, 1}},
        {1, true, {0}},  // alternating: the centre gets no leaf
        {1, false, {0}},
    };
    // Strokes come in the order left, right, centre, but the leaves start with the centre, hence
    // 2, 0, 1 for ND 3. For ND 1 stroke 0 is the side child, whichever side DirLeft picks.
    for (const Case& c : cases) {
        TreeParams p = fixedParams();
        p.ND = c.ND;
        p.LFOn = true;
        p.LT = 1;
        ScriptedRandom random;
        RecordingCanvas canvas;
        TreeDrawer drawer(p, canvas, random);
        drawer.DrawBranch(kHanded, 0, c.DirLeft, 1);
        const auto strokes = strokesOf(canvas.ops());
        const auto leaves = leafOps(canvas.ops());
        ASSERT_EQ(leaves.size(), 2 + 2 * c.leafChildren.size()) << c.ND;
        EXPECT_EQ(leaves[0].kind, DrawOp::Kind::SetStroke);
        EXPECT_EQ(leaves[0].argb, argbOf(p.LfColor));
        EXPECT_EQ(leaves[0].thickness, 17.0f);  // T of level 1 for TW 20
        EXPECT_EQ(leaves[1].kind, DrawOp::Kind::SetFill);
        EXPECT_EQ(leaves[1].argb, argbOf(p.CLfColor));
        for (size_t i = 0; i < c.leafChildren.size(); ++i) {
            const PointF at = strokes[c.leafChildren[i]].op.p[1];
            EXPECT_EQ(leaves[2 + 2 * i].kind, DrawOp::Kind::FillEllipse);
            EXPECT_EQ(leaves[2 + 2 * i].rect, square(at, 3 + 6)) << c.ND << " leaf " << i;
            EXPECT_EQ(leaves[3 + 2 * i].kind, DrawOp::Kind::DrawEllipse);
            EXPECT_EQ(leaves[3 + 2 * i].rect, square(at, 3)) << c.ND << " leaf " << i;
        }
    }
}

TEST(BranchTest, LeafRimFollowsTheLevelThickness) {
    // S is the rim that the fill adds to LeafSize. The rows fit T / 3 rounded to nearest: 1 / 3
    // gives 0, 5 / 3 gives 2 and 17 / 3 gives 6. With LeafSize 0 the outline shrinks to a point
    // while the fill keeps a radius of 6.
    struct Case {
        int32_t TW, T, S, LeafSize;
    } cases[] = {{1, 1, 0, 3}, {2, 2, 1, 3}, {4, 3, 1, 3},
                 {5, 4, 1, 3}, {6, 5, 2, 3}, {20, 17, 6, 0}};
    for (const Case& c : cases) {
        TreeParams p = fixedParams();
        p.TW = c.TW;
        p.LeafSize = c.LeafSize;
        p.LFOn = true;
        p.LT = 2;
        ScriptedRandom random;
        RecordingCanvas canvas;
        TreeDrawer drawer(p, canvas, random);
        drawer.DrawBranch(kHanded, 0, true, 1);
        const auto strokes = strokesOf(canvas.ops());
        const auto leaves = leafOps(canvas.ops());
        ASSERT_EQ(leaves.size(), 6u);
        EXPECT_EQ(leaves[0].argb, argbOf(p.FlColor));
        EXPECT_EQ(leaves[0].thickness, float(c.T));
        EXPECT_EQ(leaves[1].argb, argbOf(p.CFlColor));
        const PointF at = strokes[0].op.p[1];
        EXPECT_EQ(leaves[2].rect, square(at, float(c.LeafSize + c.S))) << c.TW;
        EXPECT_EQ(leaves[3].rect, square(at, float(c.LeafSize))) << c.TW;
    }
}

TEST(BranchTest, AutumnTintThresholds) {
    TreeParams p = fixedParams();
    p.LFOn = true;
    p.LT = 3;
    // Each pair of rows holds the first and last number of a tint, so moving a threshold by one
    // breaks a row. The tints get 35, 27, 23 and 15 of the 100 numbers.
    struct Case {
        int r;
        int64_t stroke, fill;
    } cases[] = {
        {0, p.Lf2aColor, p.CLf2aColor},  {34, p.Lf2aColor, p.CLf2aColor},
        {35, p.Lf2bColor, p.CLf2bColor}, {61, p.Lf2bColor, p.CLf2bColor},
        {62, p.Lf2cColor, p.CLf2cColor}, {84, p.Lf2cColor, p.CLf2cColor},
        {85, p.Lf2dColor, p.CLf2dColor}, {99, p.Lf2dColor, p.CLf2dColor},
    };
    for (const Case& c : cases) {
        ScriptedRandom random({{100, c.r}});  // one draw for all leaves of the call
        RecordingCanvas canvas;
        TreeDrawer drawer(p, canvas, random);
        drawer.DrawBranch(kHanded, 0, true, 1);
        random.expectExhausted();
        const auto leaves = leafOps(canvas.ops());
        ASSERT_EQ(leaves.size(), 6u);
        EXPECT_EQ(leaves[0].argb, argbOf(c.stroke)) << c.r;
        EXPECT_EQ(leaves[1].argb, argbOf(c.fill)) << c.r;
    }
}

TEST(BranchTest, UnknownTipKindSetsNoColour) {
    // The script stays empty, so a tint draw for an unknown kind would fail the test too.
    for (int32_t lt : {0, 4, -1, INT32_MAX}) {
        TreeParams p = fixedParams();
        p.LFOn = true;
        p.LT = lt;
        ScriptedRandom random;
        RecordingCanvas canvas;
        TreeDrawer drawer(p, canvas, random);
        drawer.DrawBranch(kHanded, 0, true, 1);
        EXPECT_TRUE(opsOfKind(canvas.ops(), DrawOp::Kind::SetFill).empty());
        const auto leaves = leafOps(canvas.ops());
        ASSERT_EQ(leaves.size(), 4u);  // outlined in the level colour left by the strokes
        EXPECT_EQ(leaves[0].kind, DrawOp::Kind::FillEllipse);
    }
}

TEST(BranchTest, BreaksTargetsAndBrokenChildren) {
    // A call with Num 2 (NB 3): break targets 41 - 1 = 40 (left) and 150 - 1 = 149 (right);
    // the calls below it have Num 1, targets 41 and 150, which change nothing.
    struct Case {
        // In the order the draws are made: the left child's break, the draws of the left call, the
        // right child's break, the draws of the right call.
        std::vector<Draw> script;
        size_t strokes, leaves;
    } cases[] = {
        {{{200, 39}, {200, 41}, {200, 150}, {200, 148}, {200, 41}, {200, 150}}, 14, 8},
        {{{200, 40}, {200, 148}, {200, 0}, {200, 0}}, 10, 6},  // left broken: leaves at level 2
        {{{200, 39}, {200, 0}, {200, 0}, {200, 149}}, 10, 6},  // right broken
        {{{200, 40}, {200, 149}}, 6, 4},
    };
    // A broken child is drawn as a last level and makes no break draws. Unbroken, the strokes are
    // 2 + 4 + 8 = 14. With one side broken, its call adds 2 strokes and 2 leaves and the other
    // side 2 + 4 strokes and 4 leaves, so 2 + 2 + 6 = 10 strokes and 6 leaves. With both broken, 2
    // + 2 + 2 = 6 strokes and 4 leaves remain.
    for (const Case& c : cases) {
        TreeParams p = fixedParams();
        p.NB = 3;
        p.RandDiv = true;
        p.LFOn = true;
        ScriptedRandom random(c.script);
        RecordingCanvas canvas;
        TreeDrawer drawer(p, canvas, random);
        drawer.DrawBranch(kHanded, 2, true, 1);
        random.expectExhausted();
        EXPECT_EQ(strokesOf(canvas.ops()).size(), c.strokes);
        EXPECT_EQ(opsOfKind(canvas.ops(), DrawOp::Kind::FillEllipse).size(), c.leaves);
    }
}

TEST(BranchTest, EveryOperationCarriesTheLevelOfItsCall) {
    // Strokes and leaves counted by level: [level] = {strokes, leaves}.
    auto byLevel = [](const RecordingCanvas& canvas) {
        std::map<int32_t, std::pair<int, int>> out;
        // The loop below indexes both lists with the same i. EXPECT rather than ASSERT, which
        // can't be used in a lambda that returns a value.
        EXPECT_EQ(canvas.levels().size(), canvas.ops().size());
        for (size_t i = 0; i < canvas.ops().size(); ++i) {
            const DrawOp::Kind k = canvas.ops()[i].kind;
            if (k == DrawOp::Kind::Line || k == DrawOp::Kind::Cubic)
                ++out[canvas.levels()[i]].first;
            if (k == DrawOp::Kind::FillEllipse) ++out[canvas.levels()[i]].second;
        }
        return out;
    };
    using Counts = std::map<int32_t, std::pair<int, int>>;
    TreeParams p = fixedParams();
    p.NB = 3;
    p.LFOn = true;
    {
        RecordingCanvas canvas;
        ScriptedRandom random;
        // drawTree includes the trunk, the one stroke at level 0; the count then doubles per level
        // up to 8 twigs with a leaf each.
        drawTree(p, PassFrame{}, canvas, random);
        EXPECT_EQ(byLevel(canvas), (Counts{{0, {1, 0}}, {1, {2, 0}}, {2, {4, 0}}, {3, {8, 8}}}));
    }
    {
        // The left child of level 1 broken: its call draws the last twigs and their leaves at
        // level 2, the unbroken side goes on to level 3.
        p.RandDiv = true;
        ScriptedRandom random({{200, 40}, {200, 148}, {200, 0}, {200, 0}});
        RecordingCanvas canvas;
        TreeDrawer drawer(p, canvas, random);
        drawer.DrawBranch(kHanded, 2, true, 1);
        // Level 2 holds 2 twigs of the broken left side with their leaves and 2 leafless strokes
        // of the right side, hence {4, 2}. Level 0 is missing because DrawBranch starts above the
        // trunk.
        EXPECT_EQ(byLevel(canvas), (Counts{{1, {2, 0}}, {2, {4, 2}}, {3, {4, 4}}}));
    }
}

TEST(BranchTest, BendFactors) {
    const long double up = -kPi / 2;
    const long double down = kPi / 2;
    struct Case {
        bool goUp;
        int32_t NB, Cnt;
        long double A, expected;
    } cases[] = {
        {true, 5, 4, up + 0.3L, up + 0.3L},  // level 1: only normalised
        {true, 5, 4, up + 0.3L + 2 * kPi, up + 0.3L},
        {true, 5, 4, up - 0.3L - 4 * kPi, up - 0.3L},
        {true, 5, 0, up + 0.3L, up + 0.3L * 10 / 14},
        {true, 5, 2, up - 0.3L, up - 0.3L * 12 / 14},
        {true, 12, 11, up + 1.0L, up + 1.0L},
        {true, 12, 0, up + 1.0L, up + 1.0L * 10 / 21},
        {false, 5, 0, down - 0.2L, down - 0.2L * 10 / 14},
        {false, 5, 4, down - 0.2L - 2 * kPi, down - 0.2L},
        {false, 12, 0, 0.0L, down - (kPi / 2) * 10 / 21},
    };
    // The expected values follow one rule: take the difference from straight up or down, drop
    // whole turns and scale it by (10 + Cnt) / (10 + NB - 1). For NB 5 and Cnt 2 that is 12 / 14,
    // so 0.3 shrinks to about 0.257; at Cnt = NB - 1 the factor is 1. The pull grows as Cnt falls
    // towards the twigs.
    for (const Case& c : cases) {
        TreeParams p;
        p.NB = c.NB;
        RecordingCanvas canvas;
        CountingRandom random;
        TreeDrawer drawer(p, canvas, random);
        const long double got =
            c.goUp ? drawer.GoUpAngle(c.A, c.Cnt) : drawer.GoDownAngle(c.A, c.Cnt);
        // EXPECT_NEAR compares doubles, hence the casts; 1e-15 leaves room for only a few rounding
        // steps at this size.
        EXPECT_NEAR(static_cast<double>(got), static_cast<double>(c.expected), 1e-15)
            << c.goUp << " NB " << c.NB << " Cnt " << c.Cnt;
    }
}

TEST(BranchTest, ZeroLengthSegmentKeepsChildrenOnItsEnd) {
    TreeParams p = fixedParams();
    p.ND = 3;
    ScriptedRandom random;
    RecordingCanvas canvas;
    TreeDrawer drawer(p, canvas, random);
    drawer.DrawBranch(SegmentF{100, 100, 100, 100}, 2, true, 1);
    const auto strokes = strokesOf(canvas.ops());
    ASSERT_EQ(strokes.size(), 3u + 9u + 27u);
    // With length 0 the offsets are 0 at whatever angle, so each stroke must end where it starts.
    // A NaN from the undefined direction would fail here, since it equals nothing.
    for (const Stroke& s : strokes) EXPECT_EQ(s.op.p[1], (PointF{100, 100}));
}

}  // namespace
}  // namespace ramelo::test
