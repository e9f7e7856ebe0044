// Which operations each frame of a growing tree shows, and the tweens' partial strokes.
#include <gtest/gtest.h>

#include "render/Growth.h"
#include "tests/tree/TreeTestUtil.h"
#include "tree/RandomSource.h"
#include "tree/TreeDrawer.h"

namespace ramelo::test {
namespace {

bool draws(const DrawOp& op) {
    return op.kind != DrawOp::Kind::Reset && op.kind != DrawOp::Kind::SetStroke &&
           op.kind != DrawOp::Kind::SetFill;
}

RecordingCanvas recordedTree(const TreeParams& params, uint64_t seed) {
    RecordingCanvas canvas;
    SeededRandom random(seed);
    drawTree(params, PassFrame{}, canvas, random);
    return canvas;
}

TEST(GrowthTest, FrameCountIsTheTrunkThenEachLevelWithItsTweens) {
    struct Case {
        int32_t levels;
        int tween;
        int frames;
    } cases[] = {{7, 0, 8},
                 {7, 3, 29},
                 {1, 0, 2},
                 {1, 5, 7},
                 {0, 4, 1},
                 {-3, 2, 1},
                 {INT32_MAX, 100, INT32_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(Growth::frameCount(c.levels, c.tween), c.frames) << c.levels << " " << c.tween;
    }
    // A recording with no operation beyond its picture: the one blank frame.
    TreeParams p;
    p.NB = 0;
    const RecordingCanvas blank = recordedTree(p, 1);
    const Growth growth(blank.ops(), blank.levels(), p.NB, 3);
    ASSERT_EQ(growth.frameCount(), 1);
    EXPECT_EQ(growth.frameOps(0), blank.ops());
}

TEST(GrowthTest, LevelFramesShowTheLevelsUpToTheirOwnInPaintingOrder) {
    // Preset D: winding branches, autumn leaves, every random option.
    TreeParams p;
    applyPreset(p, 3);
    const RecordingCanvas tree = recordedTree(p, 7);
    const Growth growth(tree.ops(), tree.levels(), p.NB, 0);
    ASSERT_EQ(growth.frameCount(), p.NB + 1);
    for (int k = 0; k <= p.NB; ++k) {
        // The expected frame: every setting, and the drawing operations of level k or less.
        std::vector<DrawOp> expected;
        for (size_t i = 0; i < tree.ops().size(); ++i) {
            if (!draws(tree.ops()[i]) || tree.levels()[i] <= k) expected.push_back(tree.ops()[i]);
        }
        EXPECT_EQ(growth.frameOps(k), expected) << "level " << k;
    }
    EXPECT_EQ(growth.frameOps(p.NB), tree.ops());
    // Frame 0 is the trunk alone.
    EXPECT_EQ(strokesOf(growth.frameOps(0)).size(), 1u);
}

TEST(GrowthTest, TweensGrowTheNextLevelsStrokesAndHoldBackItsLeaves) {
    for (const bool winding : {false, true}) {
        TreeParams p = fixedParams();
        p.NB = 2;
        p.LFOn = true;
        p.WB = winding;
        const RecordingCanvas tree = recordedTree(p, 11);
        const Growth growth(tree.ops(), tree.levels(), p.NB, 3);
        ASSERT_EQ(growth.frameCount(), 9);
        const auto level1 = strokesOf(growth.frameOps(4));  // trunk and level 1
        const auto level2 = strokesOf(growth.frameOps(8));  // the whole tree
        for (int step = 1; step <= 3; ++step) {
            const double t = step / 4.0;
            const std::vector<DrawOp> frame = growth.frameOps(4 + step);
            const auto strokes = strokesOf(frame);
            ASSERT_EQ(strokes.size(), level2.size());
            // Level 1 whole, level 2 grown to t; no leaf until level frame 2.
            for (size_t i = 0; i < level1.size(); ++i) EXPECT_EQ(strokes[i].op, level1[i].op);
            for (size_t i = level1.size(); i < strokes.size(); ++i) {
                EXPECT_EQ(strokes[i].op, partialStroke(level2[i].op, t));
                EXPECT_EQ(strokes[i].width, level2[i].width);
                EXPECT_EQ(strokes[i].argb, level2[i].argb);
            }
            EXPECT_TRUE(opsOfKind(frame, DrawOp::Kind::FillEllipse).empty());
        }
        EXPECT_EQ(opsOfKind(growth.frameOps(8), DrawOp::Kind::FillEllipse).size(), 4u);
    }
}

TEST(GrowthTest, PartialStrokesFollowTheWholeStroke) {
    const DrawOp line = DrawOp::line({10, 20}, {30, -20});
    EXPECT_EQ(partialStroke(line, 0.25), DrawOp::line({10, 20}, {15, 10}));
    EXPECT_EQ(partialStroke(line, 1.0), line);
    EXPECT_EQ(partialStroke(line, 0.0), DrawOp::line({10, 20}, {10, 20}));

    // A cubic's first piece ends on the curve at t, and traced over its own parameter it covers
    // exactly the whole curve's points up to t.
    const PointF q[4] = {{0, 0}, {40, -80}, {120, 60}, {100, 0}};
    const DrawOp cubic = DrawOp::cubic(q[0], q[1], q[2], q[3]);
    auto bezier = [](const PointF* c, double u) {
        const double a = (1 - u) * (1 - u) * (1 - u), b = 3 * (1 - u) * (1 - u) * u,
                     d = 3 * (1 - u) * u * u, e = u * u * u;
        return std::pair<double, double>{a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
                                         a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
    };
    for (const double t : {0.2, 0.5, 0.8}) {
        const DrawOp part = partialStroke(cubic, t);
        ASSERT_EQ(part.kind, DrawOp::Kind::Cubic);
        EXPECT_EQ(part.p[0], q[0]);
        for (const double u : {0.0, 0.3, 0.7, 1.0}) {
            const auto [x, y] = bezier(part.p, u);
            const auto [wx, wy] = bezier(q, u * t);
            EXPECT_NEAR(x, wx, 1e-3) << t << " " << u;
            EXPECT_NEAR(y, wy, 1e-3) << t << " " << u;
        }
    }
    EXPECT_EQ(partialStroke(cubic, 1.0), cubic);
    const DrawOp leaf = DrawOp::ellipse(DrawOp::Kind::FillEllipse, {1, 2, 3, 4});
    EXPECT_EQ(partialStroke(leaf, 0.5), leaf);
}

}  // namespace
}  // namespace ramelo::test
