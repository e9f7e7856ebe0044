// Whole drawing passes into a real picture, the recursion alone, and the same strokes drawn
// the plain way (one QPainterPath and one drawPath per stroke, the pen set each time).
//
// Window sizes are outer sizes of a maximised window; the picture area is taken as the
// window's width by its height less the panel.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/EncodeBench.h"
#include "bench/GuiBenchMain.h"
#include "raster/ItemBuilder.h"
#include "raster/PainterCanvas.h"
#include "raster/SimdLevel.h"
#include "tree/DisplayList.h"
#include "tree/ScaledCanvas.h"
#include "tree/TreeDrawer.h"
#include "tree/TreeParams.h"

namespace {

using namespace ramelo;

constexpr uint64_t kSeed = 20240601;

struct Case {
    std::string name;
    TreeParams params;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    out.push_back({"defaultNB5", TreeParams{}});
    const char* presetNames[] = {"presetA", "presetB", "presetC", "presetD"};
    for (int i = 0; i < 4; ++i) {
        TreeParams p;
        applyPreset(p, i);
        out.push_back({presetNames[i], p});
    }
    TreeParams two;
    two.NB = 12;
    two.ND = 2;
    two.LFOn = true;
    two.BLVar = two.BWVar = true;
    out.push_back({"worst2way", two});
    TreeParams three;
    three.NB = 7;
    three.ND = 3;
    three.LFOn = true;
    three.BLVar = three.BWVar = true;
    out.push_back({"worst3way", three});
    TreeParams winding = two;
    winding.WB = true;
    out.push_back({"worstWinding", winding});
    return out;
}

const Case& findCase(const std::string& name) {
    static const std::vector<Case> all = cases();
    for (const Case& c : all)
        if (c.name == name) return c;
    return all.front();
}

PassFrame frameFor(int W, int H) {
    return PassFrame{W, H, float(W), float(H - PassFrame::kHeightLess)};
}

// Takes everything and draws nothing: what is left is the recursion (which starts, as on the
// real canvas, with the vector registers' upper halves cleared).
class NullCanvas final : public Canvas {
  public:
    void reset(int, int) override { raster::clearUpperVectorState(); }
    void setStroke(uint32_t, float) override {}
    void setFill(uint32_t) override {}
    void strokeLine(PointF, PointF) override {}
    void strokeCubic(PointF, PointF, PointF, PointF) override {}
    void fillEllipse(const RectF&) override {}
    void drawEllipse(const RectF&) override {}
};

void BM_Pass(benchmark::State& state, const Case* c, int W, int H) {
    PainterCanvas canvas;
    for (auto _ : state) {
        SeededRandom random(kSeed);
        drawTree(c->params, frameFor(W, H), canvas, random);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

// A pass on a screen of device pixel ratio 2, as the window draws it there: the geometry at
// scale 1, the drawing twice as large (a picture of four times the pixels).
void BM_PassScaled(benchmark::State& state, const Case* c, int W, int H, double scale) {
    PainterCanvas canvas;
    for (auto _ : state) {
        SeededRandom random(kSeed);
        ScaledCanvas scaled(canvas, scale);
        drawTree(c->params, frameFor(W, H), scaled, random);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

// A new tree every pass (another seed, so other random lengths and widths), as while a slider
// is dragged: nothing of the last pass can be reused as it was.
void BM_NewTree(benchmark::State& state, const Case* c, int W, int H) {
    PainterCanvas canvas;
    uint64_t seed = kSeed;
    for (auto _ : state) {
        SeededRandom random(++seed);
        drawTree(c->params, frameFor(W, H), canvas, random);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

// The fast method with one of its parts switched off, to see what each part brings.
void BM_Variant(benchmark::State& state, const Case* c, raster::Rasterizer::Options options) {
    PainterCanvas canvas;
    canvas.setFastOptions(options);
    for (auto _ : state) {
        SeededRandom random(kSeed);
        drawTree(c->params, frameFor(1920, 1080), canvas, random);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

// Hand-edited trees whose strokes are far wider than the picture, at the renderer's default size
// (or preset D's smallest window), with and without filling the picture for an opaque stroke
// that covers it.
void BM_WidePens(benchmark::State& state, TreeParams params, int W, int H, bool covers) {
    raster::Rasterizer::Options options;
    options.covers = covers;
    PainterCanvas canvas;
    canvas.setFastOptions(options);
    for (auto _ : state) {
        SeededRandom random(7);
        drawTree(params, PassFrame::forPicture(W, H), canvas, random);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

void BM_Geometry(benchmark::State& state, const Case* c) {
    NullCanvas canvas;
    for (auto _ : state) {
        SeededRandom random(kSeed);
        drawTree(c->params, frameFor(1920, 1080), canvas, random);
    }
}

// Turning a pass's operations into items, as the thread that works out the tree does while it
// streams them to the bands (no drawing).
void BM_Build(benchmark::State& state, const Case* c) {
    RecordingCanvas rec;
    SeededRandom random(kSeed);
    drawTree(c->params, frameFor(1920, 1080), rec, random);
    const std::vector<DrawOp>& ops = rec.ops();
    const QSize picture(ops.front().width, ops.front().height);  // of its Reset
    raster::ItemBuilder builder;
    for (auto _ : state) {
        builder.startPass(picture, raster::ItemBuilder::Parts{});
        raster::PenState st;
        for (size_t i = 0; i < ops.size(); ++i) {
            builder.add(ops[i], st);
            if (builder.current().items.size() >= raster::kBatchItems) builder.newBatch();
        }
        builder.flushHeld(st);
        benchmark::DoNotOptimize(builder.batchCount());
    }
    state.counters["ops"] = static_cast<double>(ops.size());
}

void BM_Baseline(benchmark::State& state, const Case* c, int W, int H) {
    RecordingCanvas rec;
    SeededRandom random(kSeed);
    drawTree(c->params, frameFor(W, H), rec, random);
    PainterCanvas canvas;
    canvas.setMethod(raster::Method::Plain);
    for (auto _ : state) {
        rec.replay(canvas);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
}

void registerAll() {
    registerEncodeBenchmarks();
    const int sizes[][2] = {{800, 600}, {1920, 1080}, {3840, 2160}};
    for (const char* name : {"defaultNB5", "presetA", "presetB", "presetC", "presetD", "worst2way",
                             "worst3way", "worstWinding"}) {
        const Case* c = &findCase(name);
        for (const auto& s : sizes) {
            const std::string n =
                "BM_Pass/" + c->name + "/" + std::to_string(s[0]) + "x" + std::to_string(s[1]);
            benchmark::RegisterBenchmark(n.c_str(), BM_Pass, c, s[0], s[1])
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        const std::string dense = "BM_Pass/" + c->name + "/1920x1080@2";
        benchmark::RegisterBenchmark(dense.c_str(), BM_PassScaled, c, 1920, 1080, 2.0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const char* name : {"presetA", "worst2way", "worst3way"}) {
        const Case* c = &findCase(name);
        const std::string n = std::string("BM_NewTree/") + c->name + "/1920x1080";
        benchmark::RegisterBenchmark(n.c_str(), BM_NewTree, c, 1920, 1080)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const char* name : {"worst2way", "worst3way", "presetD", "worstWinding"}) {
        const Case* c = &findCase(name);
        const std::pair<const char*, raster::Rasterizer::Options> variants[] = {
            // {bands, lines, sprites, clearAside, adaptive, ownCurves, stream}
            {"noBands", {false, true, true, true, true}},
            {"noOwnLines", {true, false, true, true, true}},
            {"noSprites", {true, true, false, true, true}},
            {"noClearAside", {true, true, true, false, true}},
            {"threadsAlways", {true, true, true, true, false}},
            {"serial", {false, true, true, false, true}},
            {"none", {false, false, false, false, true}},
            {"noOwnCurves", {true, true, true, true, true, false}},
            {"noStream", {true, true, true, true, true, true, false}},
        };
        for (const auto& [vname, opts] : variants) {
            const std::string n = std::string("BM_Variant/") + vname + "/" + c->name + "/1920x1080";
            benchmark::RegisterBenchmark(n.c_str(), BM_Variant, c, opts)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    TreeParams trunk14;
    trunk14.TW = 11284;
    trunk14.NB = 14;
    TreeParams windingMillion = trunk14;
    windingMillion.TW = 1000000;
    windingMillion.WB = true;
    TreeParams winding8000 = windingMillion;  // no stroke covers the picture from level 8 on
    winding8000.TW = 8000;
    TreeParams presetD;
    applyPreset(presetD, 3);
    presetD.TW = 65535;
    const struct {
        const char* name;
        TreeParams params;
        int w, h;
    } wide[] = {{"TW11284NB14", trunk14, 796, 402},
                {"windingTW1000000NB14", windingMillion, 796, 402},
                {"windingTW8000NB14", winding8000, 796, 402},
                {"presetDTW65535", presetD, 571, 360}};
    for (const auto& c : wide) {
        for (bool covers : {true, false}) {
            const std::string n =
                std::string("BM_WidePens/") + c.name + (covers ? "" : "/noCovers");
            benchmark::RegisterBenchmark(n.c_str(), BM_WidePens, c.params, c.w, c.h, covers)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        }
    }
    for (const char* name : {"worst2way", "worstWinding"}) {
        const std::string n = std::string("BM_Geometry/") + name;
        benchmark::RegisterBenchmark(n.c_str(), BM_Geometry, &findCase(name))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        const std::string b = std::string("BM_Build/") + name;
        benchmark::RegisterBenchmark(b.c_str(), BM_Build, &findCase(name))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const char* name : {"worst2way", "worst3way", "worstWinding"}) {
        const Case* c = &findCase(name);
        for (const auto& s : sizes) {
            const std::string n =
                "BM_Baseline/" + c->name + "/" + std::to_string(s[0]) + "x" + std::to_string(s[1]);
            benchmark::RegisterBenchmark(n.c_str(), BM_Baseline, c, s[0], s[1])
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The instruction-set level the kernels run at (RAMELO_SIMD may lower it), in the header.
    benchmark::AddCustomContext("simd_level", raster::simdLevelName(raster::simdLevel()));
    benchmark::AddCustomContext("simd_machine", raster::simdLevelName(raster::machineSimdLevel()));
    return runGuiBenchmarks(argc, argv, registerAll);
}
