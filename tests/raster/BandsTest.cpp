// The picture does not depend on how its drawing is shared out: drawn in one go on one thread,
// or handed to a second thread as the pass works out its tree, with the bands meeting wherever
// the last passes made them meet.
#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <string>
#include <vector>

#include "raster/PainterCanvas.h"
#include "tests/raster/PictureDiff.h"
#include "tests/tree/TreeTestUtil.h"

namespace ramelo::test {
namespace {

raster::Rasterizer::Options serialOptions(bool ownCurves) {
    raster::Rasterizer::Options o;
    o.bands = false;
    o.clearAside = false;
    o.ownCurves = ownCurves;
    return o;
}

// Two threads whatever the machine's load, the operations streamed to the second.
raster::Rasterizer::Options streamedOptions(bool ownCurves) {
    raster::Rasterizer::Options o;
    o.bands = true;
    o.adaptive = false;
    o.ownCurves = ownCurves;
    return o;
}

struct Tree {
    std::string name;
    TreeParams params;
    bool ownCurves = true;
};

std::vector<Tree> trees() {
    std::vector<Tree> out;
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        TreeParams p;
        applyPreset(p, i);
        p.LFOn = true;
        out.push_back({names[i], p});
    }
    TreeParams wide;
    applyPreset(wide, 1);
    wide.NB = 11;
    wide.LFOn = true;
    out.push_back({"many", wide});
    TreeParams curves;
    applyPreset(curves, 3);
    out.push_back({"D QPainter curves", curves, false});
    TreeParams glass;
    applyPreset(glass, 2);
    glass.LFOn = true;
    glass.LT = 3;
    glass.TrColor = colourField(0x8054300E);
    glass.ChgColor = colourField(0x10060404);
    glass.Lf2aColor = colourField(0x40F7E726);
    out.push_back({"translucent", glass});
    TreeParams huge;  // a trunk wider than the picture and leaves too large for images
    huge.NB = 6;
    huge.TW = 3000;
    huge.LFOn = true;
    huge.LeafSize = 80;
    out.push_back({"huge", huge});
    TreeParams covered;  // opaque strokes that cover the picture, with whole subtrees before them
    covered.NB = 9;
    covered.TW = 4000;
    covered.LFOn = true;
    out.push_back({"covered", covered});
    covered.TrColor = colourField(0xC054300E);
    out.push_back({"covered, translucent", covered});
    return out;
}

QImage drawn(PainterCanvas& canvas, const TreeParams& p, const PassFrame& f, uint64_t seed) {
    SeededRandom random(seed);
    drawTree(p, f, canvas, random);
    return canvas.image();
}

TEST(BandsTest, StreamedPassesDrawWhatOneThreadDraws) {
    // One streaming canvas through every tree and several picture sizes, so that where the
    // bands meet moves from pass to pass; each picture against a one-thread canvas.
    const PassFrame frames[] = {PassFrame::forPicture(800, 402), PassFrame::forPicture(1001, 579),
                                PassFrame::forPicture(640, 64), PassFrame::forPicture(1300, 900)};
    PainterCanvas streamed;
    PainterCanvas serial;
    std::set<int> splits;
    uint64_t seed = 1;
    for (const Tree& t : trees()) {
        streamed.setFastOptions(streamedOptions(t.ownCurves));
        serial.setFastOptions(serialOptions(t.ownCurves));
        for (const PassFrame& f : frames) {
            for (int repeat = 0; repeat < 2; ++repeat, ++seed) {
                const QImage a = drawn(streamed, t.params, f, seed);
                const QImage b = drawn(serial, t.params, f, seed);
                ASSERT_EQ(a.size(), b.size());
                const std::string diff =
                    pictureDifference(a, b, "bands-" + t.name + "-" + std::to_string(seed));
                ASSERT_TRUE(diff.empty()) << t.name << " " << f.formWidth << " seed " << seed
                                          << " split " << streamed.lastSplit() << ": " << diff;
                splits.insert(streamed.lastSplit());
            }
        }
    }
    // The bands met at many rows, not only at one end.
    EXPECT_GE(splits.size(), 8u);
    EXPECT_GT(*splits.rbegin(), 0);
}

TEST(BandsTest, PictureReadInTheMiddleOfAStreamedPass) {
    // Reading the picture ends the stream with what has come so far; the rest of the pass is
    // drawn over it in one batch, and the state (pen, fill) carries over.
    TreeParams p;
    applyPreset(p, 2);
    p.LFOn = true;
    p.LT = 3;
    RecordingCanvas rec;
    SeededRandom random(5);
    const PassFrame f = PassFrame::forPicture(900, 600);
    drawTree(p, f, rec, random);
    const std::vector<DrawOp>& ops = rec.ops();
    ASSERT_GT(ops.size(), 100u);

    auto play = [&](PainterCanvas& canvas, bool peek) {
        size_t i = 0;
        for (; i < ops.size() / 2; ++i) replayOps({ops[i]}, canvas);
        if (peek) {
            EXPECT_FALSE(canvas.image().isNull());
        }
        for (; i < ops.size(); ++i) replayOps({ops[i]}, canvas);
        canvas.finish();
        return canvas.image();
    };
    PainterCanvas streamed;
    streamed.setFastOptions(streamedOptions(false));
    PainterCanvas serial;
    serial.setFastOptions(serialOptions(false));
    const QImage a = play(streamed, true);
    const QImage b = play(serial, false);
    EXPECT_EQ(pictureDifference(a, b, "bands-peek"), "");
    // And the stream still works for the next pass.
    EXPECT_EQ(pictureDifference(drawn(streamed, p, f, 9), drawn(serial, p, f, 9), "bands-next"),
              "");
}

}  // namespace
}  // namespace ramelo::test
