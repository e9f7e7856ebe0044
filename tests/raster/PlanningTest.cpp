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
        const int split = plannedSplit(even, 400, 200, {ready, 0.002, 0.010, true});
        EXPECT_LE(split, last) << ready;
        last = split;
    }
    // With nothing to wait for, the bands share the work evenly.
    EXPECT_NEAR(plannedSplit(even, 400, 123, {0.0, 0.002, 0.010, true}), 200, 2);
    // A tree that takes longer than all the drawing: the worker draws everything.
    EXPECT_EQ(plannedSplit(even, 400, 200, {1.0, 0.002, 0.010, true}), 0);
    // No picture: the split stays.
    EXPECT_EQ(plannedSplit({0.0}, 0, 17, {0.1, 0.1, 0.1, true}), 17);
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
