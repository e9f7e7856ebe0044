// The deepest trees the settings file lets through: NumOfBranch is held at 14 levels for
// two-way and alternating division and at 9 for three-way. Each case draws one whole pass into
// the picture of a maximised 1920x1080 window (1916x882 pixels), with everything that adds work
// switched on: leaves at every tip, both variations, winding branches, no culling margin. The
// levels just above the ceiling show what it holds off (each level doubles or triples the work).
// The same trees with larger leaves show what the ceiling of LeafSize holds off.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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
// no culling), and the heaviest tree within the panel's ranges, which never reaches it; each
// as settings keys over the defaults, then the level and leaf ceilings.
struct HeavyCase {
    const char* name;
    std::vector<const char*> values;
};
const std::vector<HeavyCase>& heavyCases() {
    static const std::vector<HeavyCase> cases = {
        // the values of a file that froze the window
        {"frozenFile",
         {"TreeWidth=19968",
          "TreeLength=0",
          "BranchLength=-2138626944",
          "BranchWidth=19200",
          "GRate=0.87000002711775426",
          "CenterBranchLength=2147483647",
          "NumOfBranch=2147483647",
          "Leaf=1",
          "TypeOfLeaf=2147466751",
          "BranchLengthVar=1",
          "BranchWidthVar=1",
          "RandomTree=1",
          "NumberOfDivision=2147483647",
          "BranchDirection=2130771967",
          "WindingBranch=1",
          "MaxNumOfBranch=2147483647",
          "LeafSize=2147483647",
          "DrawRange=2147481849",
          "TreeColor=$80402010",
          "TreeColorParam=$01030507"}},
        {"wideWindingThreeWay",
         {"TreeWidth=3000", "TreeLength=400", "BranchLength=100", "WindingBranch=1",
          "NumberOfDivision=3", "NumOfBranch=99", "Leaf=1", "LeafSize=20", "DrawRange=2147481849",
          "TreeColor=$80402010"}},
        {"wideLeafPile",
         {"TreeWidth=11700", "TreeLength=0", "RandomTree=1", "NumOfBranch=99", "Leaf=1",
          "DrawRange=2147481849", "TreeColor=$80402010"}},
        // leaves of radius 20 heaped on a trunk of 3 pixels
        {"heaviestWithinRanges",
         {"TreeWidth=60", "TreeLength=3", "BranchLength=150", "BranchWidth=36", "GRate=1.5",
          "CenterBranchLength=300", "NumberOfDivision=3", "NumOfBranch=99", "BranchDirection=1",
          "WindingBranch=1", "Leaf=1", "TypeOfLeaf=3", "LeafSize=20", "DrawRange=1000000"}},
    };
    return cases;
}

TreeParams heavyTree(const HeavyCase& c) {
    TreeParams p;
    for (const char* value : c.values) {
        const QString text = QString::fromLatin1(value);
        const qsizetype eq = text.indexOf(u'=');
        setParamFromText(p, *findParamKey(QStringView(text).left(eq)),
                         QStringView(text).mid(eq + 1));
    }
    applyBranchCeiling(p);
    return p;
}

void BM_WorkCeiling(benchmark::State& state, const HeavyCase* c) {
    const TreeParams p = heavyTree(*c);
    const PassFrame frame = PassFrame::forPicture(1916, 882);
    PainterCanvas canvas;
    for (auto _ : state) {
        SeededRandom random(1);
        drawTree(p, frame, canvas, random);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

void registerAll() {
    for (const HeavyCase& c : heavyCases()) {
        benchmark::RegisterBenchmark((std::string("BM_WorkCeiling/") + c.name).c_str(),
                                     BM_WorkCeiling, &c)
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
