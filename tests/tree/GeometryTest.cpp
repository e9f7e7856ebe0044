// The default geometry (double-precision sines where they provably round the same) must give
// exactly the end points of the plain extended-precision computation.
#include <gtest/gtest.h>

#include <random>

#include "tests/tree/TreeTestUtil.h"

namespace ramelo::test {
namespace {

std::vector<DrawOp> pass(const TreeParams& p, const PassFrame& f, uint64_t seed, bool exact) {
    RecordingCanvas canvas;
    SeededRandom random(seed);
    TreeDrawer drawer(p, canvas, random);
    drawer.setExactGeometry(exact);
    drawer.Ramelo1(f);
    return canvas.ops();
}

TEST(GeometryTest, SameEndPointsAsExtendedPrecisionOnRandomTrees) {
    std::mt19937_64 gen(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    size_t points = 0;
    for (int set = 0; set < 400; ++set) {
        TreeParams p;
        p.TW = pick(1, 60);
        p.TL = pick(3, 400);
        p.BL = pick(10, 150);
        p.BW = pick(1, 150);
        p.GR = static_cast<long double>(pick(500, 1500)) / 1000;
        if (set % 7 == 0) p.GR = std::uniform_real_distribution<long double>(0.5L, 1.5L)(gen);
        if (set % 50 == 1) p.GR = pick(-3, 4);  // outside the track bar's range
        p.CBL = pick(10, 300);
        p.ND = pick(1, 3);
        p.NB = p.ND == 3 ? pick(1, 6) : pick(1, 9);
        p.BDir = pick(0, 2);
        p.BLVar = pick(0, 1);
        p.BWVar = pick(0, 1);
        p.RandDiv = pick(0, 1);
        p.WB = pick(0, 3) == 0;
        p.LFOn = pick(0, 1);
        p.LT = pick(1, 3);
        const int W = pick(800, 1920);
        const int H = pick(600, 1080);
        const PassFrame frame{W, H, float(W), float(H - 198)};
        const auto fast = pass(p, frame, set, false);
        const auto exact = pass(p, frame, set, true);
        ASSERT_EQ(fast.size(), exact.size()) << "set " << set;
        for (size_t i = 0; i < fast.size(); ++i)
            ASSERT_EQ(fast[i], exact[i]) << "set " << set << " op " << i;
        points += fast.size();
    }
    EXPECT_GT(points, 100000u);  // the sets above reach well over a hundred thousand operations
}

TEST(GeometryTest, OffsetsOnRoundingBoundariesComeFromTheExtendedValues) {
    // Lengths and angles whose products land on or next to .5: a horizontal, a vertical and a
    // 60-degree direction (cos = 0.5) with lengths that make the product a tie.
    TreeParams p;
    p.BLVar = p.BWVar = false;
    p.ND = 3;
    p.NB = 3;
    p.BDir = 0;
    p.GR = 1;
    p.BW = 60;
    for (int bl : {25, 50, 75, 100, 125, 150}) {
        for (int cbl : {50, 100, 150, 250}) {
            p.BL = bl;
            p.CBL = cbl;
            for (int tl : {3, 5, 7, 9, 11, 13, 135}) {
                p.TL = tl;
                const auto fast = pass(p, PassFrame{}, 1, false);
                const auto exact = pass(p, PassFrame{}, 1, true);
                ASSERT_EQ(fast, exact) << bl << " " << cbl << " " << tl;
            }
        }
    }
}

}  // namespace
}  // namespace ramelo::test
