// The deepest trees the settings file lets through: NumOfBranch is held at 14 levels for
// two-way and alternating division and at 9 for three-way. Each case draws one whole pass into
// the picture of a maximised 1920x1080 window (1916x882 pixels), with everything that adds work
// switched on: leaves at every tip, both variations, winding branches, no culling margin. The
// levels just above the ceiling show what it holds off (each level doubles or triples the work).
// The same trees with larger leaves show what the ceiling of LeafSize holds off.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GuiBenchMain.h"
#include "raster/PainterCanvas.h"
#include "settings/SettingsKeys.h"
#include "tree/TreeDrawer.h"
#include "tree/TreeParams.h"

namespace {

using namespace ramelo;

TreeParams worstTree(int32_t nd, int32_t nb, bool winding) {
    TreeParams p;
    p.ND = nd;
    p.NB = nb;
    p.LFOn = true;
    p.LT = 3;  // autumn leaves: a random colour pair at every tip
    p.BLVar = p.BWVar = true;
    p.WB = winding;
    p.TW = 60;              // the widest trunk the panel allows
    p.DrawRange = 1000000;  // a hand-edited margin: no branch is culled
    return p;
}

void BM_CeilingPass(benchmark::State& state, int32_t nd, int32_t nb, bool winding,
                    int32_t leafSize) {
    TreeParams p = worstTree(nd, nb, winding);
    p.LeafSize = leafSize;
    const PassFrame frame = PassFrame::forPicture(1916, 882);
    PainterCanvas canvas;
    for (auto _ : state) {
        SeededRandom random(20240601);
        drawTree(p, frame, canvas, random);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

// Hand-edited values that only the work ceiling of a pass holds off (translucent trunk colour,
// no culling), and the heaviest tree within the panel's ranges, which never reaches it.
TreeParams heavyTree(const std::string& name) {
    TreeParams p;
    p.NB = kMaxBranchLevels;
    p.LFOn = true;
    p.DrawRange = 2147481849;
    p.TrColor = colourField(0x80402010);
    p.ChgColor = colourField(0x01030507);
    if (name == "frozenFile") {  // the values of a file that froze the window
        p.TW = 19968;
        p.TL = 0;
        p.BL = -2138626944;
        p.BW = 19200;
        p.GR = 0.87000002711775426;
        p.CBL = 2147483647;
        p.LT = 2147466751;
        p.BLVar = p.BWVar = p.RandDiv = p.WB = true;
        p.ND = 2147483647;
        p.BDir = 2130771967;
        p.LeafSize = kMaxLeafSize;
    } else if (name == "wideWindingThreeWay") {
        p.TW = 3000;
        p.TL = 400;
        p.BL = 100;
        p.WB = true;
        p.ND = 3;
        p.NB = kMaxBranchLevelsThreeWay;
        p.LeafSize = kMaxLeafSize;
    } else if (name == "wideLeafPile") {
        p.TW = 11700;
        p.TL = 0;
        p.RandDiv = true;
    } else {  // "heaviestWithinRanges": leaves of radius 20 heaped on a trunk of 3 pixels
        p = TreeParams{};
        p.TW = 60;
        p.TL = 3;
        p.BL = 150;
        p.BW = 36;
        p.GR = 1.5L;
        p.CBL = 300;
        p.ND = 3;
        p.NB = kMaxBranchLevelsThreeWay;
        p.BDir = 1;
        p.WB = true;
        p.LFOn = true;
        p.LT = 3;
        p.LeafSize = kMaxLeafSize;
        p.DrawRange = 1000000;
    }
    return p;
}

void BM_WorkCeiling(benchmark::State& state, const std::string& name) {
    const TreeParams p = heavyTree(name);
    const PassFrame frame = PassFrame::forPicture(1916, 882);
    PainterCanvas canvas;
    for (auto _ : state) {
        SeededRandom random(1);
        drawTree(p, frame, canvas, random);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

void registerAll() {
    for (const char* name :
         {"frozenFile", "wideWindingThreeWay", "wideLeafPile", "heaviestWithinRanges"}) {
        benchmark::RegisterBenchmark((std::string("BM_WorkCeiling/") + name).c_str(),
                                     BM_WorkCeiling, std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Iterations(3);
    }
    struct Case {
        const char* name;
        int32_t nd;
        int32_t nb;
    };
    const Case cases[] = {
        {"twoWay", 2, kMaxBranchLevels},
        {"alternating", 1, kMaxBranchLevels},
        {"threeWay", 3, kMaxBranchLevelsThreeWay},
        {"twoWayAboveCeiling", 2, kMaxBranchLevels + 1},
        {"twoWayAboveCeiling", 2, kMaxBranchLevels + 2},
        {"threeWayAboveCeiling", 3, kMaxBranchLevelsThreeWay + 1},
        {"threeWayAboveCeiling", 3, kMaxBranchLevelsThreeWay + 2},
    };
    for (const Case& c : cases) {
        for (bool winding : {false, true}) {
            const std::string name = std::string("BM_CeilingPass/") + c.name + "/NB" +
                                     std::to_string(c.nb) + (winding ? "/winding" : "/straight");
            benchmark::RegisterBenchmark(name.c_str(), BM_CeilingPass, c.nd, c.nb, winding,
                                         TreeParams{}.LeafSize)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->Iterations(3);
        }
    }
    // The leaf size: every tip of the deepest trees gets a leaf of this radius, so the work
    // grows with its square. kMaxLeafSize and the sizes around it.
    for (const Case& c : {cases[0], cases[2]}) {
        for (int32_t size : {kMaxLeafSize / 4, kMaxLeafSize / 2, kMaxLeafSize, 2 * kMaxLeafSize,
                             4 * kMaxLeafSize}) {
            const std::string name = std::string("BM_LeafSize/") + c.name + "/NB" +
                                     std::to_string(c.nb) + "/size" + std::to_string(size);
            benchmark::RegisterBenchmark(name.c_str(), BM_CeilingPass, c.nd, c.nb, true, size)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->Iterations(3);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks(argc, argv, registerAll);
}
