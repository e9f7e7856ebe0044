// Each kind of item draws the same pixels whatever row the picture is split into bands at.
#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <string>
#include <vector>

#include "raster/Band.h"
#include "raster/Blend.h"
#include "raster/ItemBuilder.h"
#include "raster/Stamp.h"
#include "tests/raster/AtSimdLevel.h"
#include "tests/raster/PictureDiff.h"
#include "tests/tree/TreeTestUtil.h"

namespace ramelo::raster {
namespace {

// Checks band drawing in two ways. The first two tests feed drawing operations through an
// ItemBuilder, play its batches into one band after another over a shared image, and compare the
// result with the same operations drawn as a single band. The last two leave the builder out and
// hold blit() and blendSpan() against a blend done pixel by pixel on random input. Three of the
// four also count changed pixels, so that two untouched pictures cannot pass as agreement.
struct Primitive {
    std::string name;
    std::vector<DrawOp> ops;
    // Handed to the builder as its third part. The same control points appear with it on and off,
    // so both ways of drawing a curve meet the cuts.
    bool ownCurves = false;
};

std::vector<Primitive> primitives() {
    // The translucent colour matters at the seams: a row drawn by two bands would be blended twice
    // and show, where an opaque colour could hide it.
    const uint32_t glass = 0x80306090u, solid = 0xFF205010u;
    return {
        {"capsule", {DrawOp::setStroke(solid, 12), DrawOp::line({10.3f, 5.2f}, {150.7f, 110.9f})}},
        {"translucent capsule",
         {DrawOp::setStroke(glass, 7), DrawOp::line({150.1f, 3.3f}, {20.2f, 116.6f}),
          DrawOp::line({-40.f, 60.f}, {200.f, 61.5f})}},
        {"thin line",
         {DrawOp::setStroke(solid, 1), DrawOp::line({3.5f, 100.25f}, {155.5f, 12.75f})}},
        {"curve",
         {DrawOp::setStroke(glass, 9), DrawOp::cubic({5, 110}, {60, -40}, {120, 200}, {155, 8})},
         true},
        {"leaf",
         {DrawOp::setFill(0xEE00DD44u), DrawOp::setStroke(solid, 1.5f),
          DrawOp::ellipse(DrawOp::Kind::FillEllipse, {70.3f, 50.6f, 90.3f, 70.6f}),
          DrawOp::ellipse(DrawOp::Kind::DrawEllipse, {70.3f, 50.6f, 90.3f, 70.6f})}},
        {"thin curve",
         {DrawOp::setStroke(glass, 1), DrawOp::cubic({5, 110}, {60, -40}, {120, 200}, {155, 8}),
          DrawOp::setStroke(solid, 0.7f), DrawOp::cubic({150, 2}, {10, 30}, {150, 90}, {4, 118})},
         true},
        {"thin QPainter curve",
         {DrawOp::setStroke(solid, 1), DrawOp::cubic({5, 110}, {60, -40}, {120, 200}, {155, 8}),
          DrawOp::cubic({150, 2}, {10, 30}, {150, 90}, {4, 118})}},
        {"QPainter curve",
         {DrawOp::setStroke(glass, 14), DrawOp::cubic({5, 110}, {60, -40}, {120, 200}, {155, 8})}},
        {"huge pen",
         {DrawOp::setStroke(glass, 3000), DrawOp::line({-1400.f, 60.f}, {1700.f, 90.f})}},
        {"large disc",
         {DrawOp::setFill(glass), DrawOp::ellipse(DrawOp::Kind::FillEllipse, {-20, 10, 140, 170})}},
    };
}

// Cuts must rise and lie inside the picture, for they are used as given. The items are built once,
// before the first band, and the pen state runs on from one operation to the next.
QImage drawn(const Primitive& p, const QSize& size, const std::vector<int>& cuts) {
    ItemBuilder builder;
    builder.startPass(size, ItemBuilder::Parts{true, true, p.ownCurves});
    PenState st;
    for (const DrawOp& op : p.ops) builder.add(op, st);
    builder.flushHeld(st);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFFF0F0F0u);
    int top = 0;
    std::vector<int> rows = cuts;
    // The height closes the last band: cuts of 33, 64 and 97 in 120 rows give 0-33, 33-64, 64-97
    // and 97-120. With no cuts there is one band, the whole picture.
    rows.push_back(size.height());
    for (int bottom : rows) {
        // Each band gets the start of the whole image, not of its own first row, and goes through
        // all the batches.
        Band band(image.bits(), image.bytesPerLine(), size, top, bottom);
        for (size_t i = 0; i < builder.batchCount(); ++i)
            band.draw(builder.batch(i), builder.pens());
        top = bottom;
    }
    return image;
}

// An empty class of its own gives these tests a suite name for the macro below to instantiate.
class BandAtLevel : public AtSimdLevel {};
RAMELO_AT_EVERY_SIMD_LEVEL(BandAtLevel);

TEST_P(BandAtLevel, EveryPrimitiveAlikeWhereverTheBandsMeet) {
    const QSize size(160, 120);
    for (const Primitive& p : primitives()) {
        const QImage whole = drawn(p, size, {});
        int painted = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) painted += whole.pixel(x, y) != 0xFFF0F0F0u;
        // The count relies on the ground colour drawn() fills with; change both together.
        EXPECT_GT(painted, 50) << p.name;
        // The cuts at 1 and 119 leave a band of one row at the top and bottom, and 59 with 60
        // leaves one in the middle. The first cut goes into the picture's name, so it should
        // differ from set to set.
        for (const std::vector<int>& cuts :
             std::vector<std::vector<int>>{{1}, {7}, {59, 60}, {33, 64, 97}, {119}}) {
            const std::string diff = test::pictureDifference(
                drawn(p, size, cuts), whole, "band-" + p.name + "-" + std::to_string(cuts[0]));
            EXPECT_TRUE(diff.empty()) << p.name << " cut at " << cuts[0] << ": " << diff;
        }
    }
}

TEST_P(BandAtLevel, WindingTreeWithLeavesAlikeWhereverTheBandsMeet) {
    // Thousands of thin winding strokes, leaves and their outlines, crossing every row.
    TreeParams p;
    applyPreset(p, 1);
    p.WB = true;
    p.LFOn = true;
    const PassFrame f = PassFrame::forPicture(571, 360);
    const QSize size(f.pictureWidth(), f.pictureHeight());
    for (uint64_t seed : {5, 11}) {
        RecordingCanvas rec;
        SeededRandom random(seed);
        drawTree(p, f, rec, random);
        for (bool own : {true, false}) {
            Primitive tree{"winding tree", {}, own};
            // drawn() fills the ground itself, so the recorded Reset is left out.
            for (const DrawOp& op : rec.ops())
                if (op.kind != DrawOp::Kind::Reset) tree.ops.push_back(op);
            const QImage whole = drawn(tree, size, {});
            // Steps of four give cuts at 1, 5, 9 and so on, up to 357 in a picture of 360 rows.
            for (int cut = 1; cut < size.height(); cut += 4) {
                const std::string diff = test::pictureDifference(
                    drawn(tree, size, {cut}), whole, "band-tree-" + std::to_string(cut));
                EXPECT_TRUE(diff.empty()) << "seed " << seed << " own curves " << own << " cut at "
                                          << cut << ": " << diff;
            }
        }
    }
}

// A stamp placed anywhere (cut by the picture's edges and the band's rows, wholly outside)
// gives each pixel it covers the source-over of its pixel, and leaves every other pixel alone. Its
// pixels are clear, opaque or translucent at random, so that whole groups of four are clear or
// opaque as well as mixed.
TEST_P(BandAtLevel, StampsBlendAsEachPixelIsBlended) {
    std::mt19937 gen(77);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    const QSize size(40, 30);
    QImage ground(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            ground.setPixel(x, y, qPremultiply(static_cast<QRgb>(pick(0, 0x7FFFFFFF)) * 2u + 1));
    int blended = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        QImage img(4 * pick(1, 6), pick(1, 12), QImage::Format_ARGB32_Premultiplied);
        const int kind = pick(0, 3);  // all clear, opaque, translucent, or a mix
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const int k = kind == 3 ? pick(0, 2) : kind;
                const int a = k == 0 ? 0 : (k == 1 ? 255 : pick(1, 254));
                // No channel may exceed alpha in a premultiplied pixel, so alpha is picked first
                // and bounds the others.
                img.setPixel(x, y, qRgba(pick(0, a), pick(0, a), pick(0, a), a));
            }
        }
        const Stamp stamp(img);
        // A stamp 8 wide lands from -10 to 41: at -8 or less it lies wholly left of the picture,
        // at 40 or more wholly right.
        const int ix = pick(-img.width() - 2, size.width() + 1);
        const int iy = pick(-img.height() - 2, size.height() + 1);
        const int top = pick(0, size.height() - 1), rows = pick(1, size.height() - top);
        QImage four = ground.copy();
        // The view shares the memory of the copy, so what blit() writes shows up there. Its row 0
        // is picture row top, which is why blit() is told top as well: with top 12, picture row 15
        // is view row 3.
        QImage fourView(four.scanLine(top), size.width(), rows, four.bytesPerLine(), four.format());
        blit(fourView, top, stamp, ix, iy);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                uint32_t want = ground.pixel(x, y);
                const int sx = x - ix, sy = y - iy;
                if (y >= top && y < top + rows && sx >= 0 && sx < img.width() && sy >= 0 &&
                    sy < img.height())
                    over(want, img.pixel(sx, sy));
                // Counts pixels the blend should change, not those covered; a clear stamp pixel
                // adds nothing.
                blended += want != ground.pixel(x, y);
                ASSERT_EQ(four.pixel(x, y), want) << trial << " at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(blended, 10000);
}

// A span of any length (a stroke's row) gets from blendSpan() the bytes that blending each
// pixel alone gives, at coverages of 0, 255 and between, in opaque and translucent colours,
// with and without the three pixels to spare after it; the pixels beyond it stay as they were.
TEST_P(BandAtLevel, SpansBlendAsEachPixelIsBlended) {
    std::mt19937 gen(91);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    int changed = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const int n = pick(1, 23);
        const bool spare = pick(0, 1);
        const int a = pick(0, 1) ? 255 : pick(1, 254);
        const uint32_t premul = qPremultiply(qRgba(pick(0, 255), pick(0, 255), pick(0, 255), a));
        // The span starts at index 4, so at its longest, 23 pixels and three to spare, it ends at
        // 30 and still leaves untouched pixels on both sides to compare.
        std::vector<uint32_t> ground(32);
        for (uint32_t& p : ground)
            p = qPremultiply(qRgba(pick(0, 255), pick(0, 255), pick(0, 255), pick(0, 255)));
        // Coverage is filled beyond the span's end as well, so blending too many pixels would tend
        // to change one that must stay.
        std::vector<uint8_t> cov(27);
        const int kind = pick(0, 3);  // all clear, all full, between, or a mix
        for (uint8_t& c : cov) {
            const int k = kind == 3 ? pick(0, 2) : kind;
            c = static_cast<uint8_t>(k == 0 ? 0 : (k == 1 ? 255 : pick(1, 254)));
        }
        std::vector<uint32_t> want = ground, got = ground;
        for (int i = 0; i < n; ++i) blendCovered(want[4 + i], premul, cov[i], a == 255);
        blendSpan(got.data() + 4, cov.data(), n, premul, spare);
        // Compares all 32 pixels, so the spare ones must hold their old values even when the call
        // was told of them.
        ASSERT_EQ(got, want) << "trial " << trial << ", " << n << " pixels";
        for (int i = 0; i < 32; ++i) changed += got[i] != ground[i];
    }
    EXPECT_GT(changed, 50000);
}

}  // namespace
}  // namespace ramelo::raster
