// Where the bands meet, and whether there is a core to spare: pure functions and an injected
// load reader.
#include <gtest/gtest.h>

#include <vector>

#include "raster/CoreBudget.h"
#include "raster/SplitPlanner.h"

namespace ramelo::raster {
namespace {

// Row costs as the item builder keeps them: differences from row to row.
std::vector<double> costs(const std::vector<double>& perRow) {
    std::vector<double> diff(perRow.size() + 1, 0.0);
    double last = 0;
    for (size_t y = 0; y < perRow.size(); ++y) {
        diff[y] = perRow[y] - last;
        last = perRow[y];
    }
    return diff;
}

TEST(PlanningTest, MiddleRowHalvesTheWork) {
    EXPECT_EQ(middleRow(costs(std::vector<double>(100, 1.0)), 100), 50);
    std::vector<double> bottomHeavy(100, 1.0);
    for (int y = 80; y < 100; ++y) bottomHeavy[y] = 50.0;
    EXPECT_GT(middleRow(costs(bottomHeavy), 100), 80);
    EXPECT_EQ(middleRow(costs(std::vector<double>(100, 0.0)), 100), 1);  // nothing to share
    // Held within 1 .. height - 1, and no rows at all is no failure.
    std::vector<double> topOnly(100, 0.0);
    topOnly[0] = 10;
    EXPECT_EQ(middleRow(costs(topOnly), 100), 1);
    EXPECT_EQ(middleRow({0.0}, 0), 0);
    EXPECT_EQ(middleRow({0.0, 0.0}, 1), 0);
}

TEST(PlanningTest, PlannedSplitGivesTheWorkerMoreWhileTheTreeTakesLonger) {
    const std::vector<double> even = costs(std::vector<double>(400, 1.0));
    int last = 401;
    for (double ready : {0.0, 0.002, 0.005, 0.01, 0.05}) {
        const int split = plannedSplit(even, 400, 200, {ready, 0.002, 0.005, 0.005, true});
        EXPECT_LE(split, last) << ready;
        last = split;
    }
    // With nothing to wait for, the bands share the work evenly.
    EXPECT_NEAR(plannedSplit(even, 400, 123, {0.0, 0.002, 0.00308, 0.00692, true}), 200, 2);
    // A tree that takes longer than all the drawing: the worker draws everything.
    EXPECT_EQ(plannedSplit(even, 400, 200, {1.0, 0.002, 0.005, 0.005, true}), 0);
    // No picture: the split stays.
    EXPECT_EQ(plannedSplit({0.0}, 0, 17, {0.1, 0.1, 0.05, 0.05, true}), 17);
}

TEST(PlanningTest, PlannedSplitScalesEachBandsEstimateToItsDrawing) {
    // The rows are estimated alike, but the upper band's drawing took twice as long for its
    // estimate as the lower one's (other kinds of items, or a slower thread). Taken at those
    // rates, the ends meet at row 150 (150 upper rows against 50 of them and the 200 lower
    // ones); at the estimates alone they would have stayed at 200.
    const std::vector<double> even = costs(std::vector<double>(400, 1.0));
    const int split = plannedSplit(even, 400, 200, {0.0, 0.0, 0.006, 0.003, false});
    EXPECT_NEAR(split, 150, 1);
    // The other way round, the caller's band grows.
    EXPECT_NEAR(plannedSplit(even, 400, 200, {0.0, 0.0, 0.003, 0.006, false}), 250, 1);
    // Replanned from where it went, a slower thread's band keeps shrinking towards the split
    // where both threads end together at their own speeds (the caller half as fast: 133).
    int at = 200;
    for (int pass = 0; pass < 12; ++pass) {
        const double upper = 3e-5 * at, lower = 1.5e-5 * (400 - at);
        at = plannedSplit(even, 400, at, {0.0, 0.0, upper, lower, false});
    }
    EXPECT_NEAR(at, 133, 2);
    // The second thread waited 2 ms for items to come: it is expected to wait as long again,
    // so the caller's band grows by that much work (6 ms against 4 ms and the wait).
    EXPECT_NEAR(plannedSplit(even, 400, 200, {0.0, 0.0, 0.005, 0.005, false, 0.002}), 240, 1);
    // A band with almost nothing estimated in it says nothing of its rate: the whole's is taken
    // (here 1e-5 a unit, the worker's rows being estimated at 396 units; ends meet at 200).
    EXPECT_NEAR(plannedSplit(even, 400, 4, {0.0, 0.0, 0.001, 0.00396, false}), 200, 2);
}

TEST(PlanningTest, CoreBudgetAveragesItsLooksAndLooksAtMostTenTimesASecond) {
    double runnable = 0;
    int looks = 0;
    CoreBudget budget(
        [&] {
            ++looks;
            return LoadLook{LoadLook::Kind::Runnable, runnable};
        },
        2);
    EXPECT_TRUE(budget.coreToSpareAt(0));
    EXPECT_EQ(looks, 1);
    runnable = 6;                           // a compiler starts
    EXPECT_TRUE(budget.coreToSpareAt(50));  // not looked again yet
    EXPECT_EQ(looks, 1);
    EXPECT_FALSE(budget.coreToSpareAt(100));  // 0.75 x 0 + 0.25 x 6 = 1.5 > 1
    EXPECT_EQ(looks, 2);
    runnable = 0;  // and ends: the average falls back below one within a few looks
    int time = 100;
    int steps = 0;
    while (!budget.coreToSpareAt(time += 100)) ++steps;
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 4);
}

TEST(PlanningTest, CoreBudgetTakesALoadAverageAsItIsAndNeedsTwoCores) {
    // A load average is not averaged again: one look decides.
    LoadLook look{LoadLook::Kind::LoadAverage, 2.9};
    CoreBudget four([&] { return look; }, 4);
    EXPECT_TRUE(four.coreToSpareAt(0));
    look.value = 3.1;
    EXPECT_FALSE(four.coreToSpareAt(1000));
    CoreBudget one([] { return LoadLook{LoadLook::Kind::Runnable, 0}; }, 1);
    EXPECT_FALSE(one.coreToSpareAt(0));
    CoreBudget unknown([] { return LoadLook{}; }, 2);
    EXPECT_TRUE(unknown.coreToSpareAt(0));
}

}  // namespace
}  // namespace ramelo::raster
