// The real canvas puts the tree into the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "raster/PainterCanvas.h"
#include "tests/raster/AtSimdLevel.h"
#include "tests/raster/PictureDiff.h"
#include "tests/tree/TreeTestUtil.h"
#include "tree/ScaledCanvas.h"

namespace ramelo::test {
namespace {

TEST(PictureTest, TrunkColourWhereTheTrunkIs) {
    for (auto method : {raster::Method::Plain, raster::Method::Fast}) {
        TreeParams p = fixedParams();
        PainterCanvas canvas;
        canvas.setMethod(method);
        ScriptedRandom random;
        drawTree(p, PassFrame{}, canvas, random);
        const QImage& img = canvas.image();
        ASSERT_EQ(img.size(), QSize(796, 402));
        // The trunk: 23 pixels wide about x = 400 from y = 402 up to 267.
        for (int y : {400, 350, 300})
            for (int x : {392, 400, 408}) EXPECT_EQ(img.pixel(x, y), 0xFF54300Eu) << x << "," << y;
        EXPECT_EQ(img.pixel(380, 350), 0xFFFFFFFFu);  // beside it
        EXPECT_EQ(img.pixel(5, 5), 0xFFFFFFFFu);
    }
}

TEST(PictureTest, FillColourPersistsAcrossPasses) {
    // A pass with flowers leaves their fill; a later pass with an unknown tip kind fills with it.
    // A fresh canvas fills with white.
    TreeParams p = fixedParams();
    p.NB = 1;
    p.TW = 1;  // T = 1, so the rim is 0 and the disc is the outline circle's
    p.LeafSize = 20;
    p.LFOn = true;
    p.LT = 2;
    p.CFlColor = colourField(0xFF0000FF);
    p.FlColor = colourField(0xFF00FF00);
    PainterCanvas canvas;
    ScriptedRandom random;
    drawTree(p, PassFrame{}, canvas, random);
    TreeParams q = p;
    q.LT = 0;
    RecordingCanvas rec;
    drawTree(q, PassFrame{}, rec, random);
    const PointF leaf = strokesOf(rec.ops())[1].op.p[1];
    drawTree(q, PassFrame{}, canvas, random);
    // Ten pixels below the leaf centre: inside the disc, away from the branches.
    EXPECT_EQ(canvas.image().pixel(int(leaf.x), int(leaf.y) + 10), 0xFF0000FFu);
    PainterCanvas fresh;
    drawTree(q, PassFrame{}, fresh, random);
    EXPECT_EQ(fresh.image().pixel(int(leaf.x), int(leaf.y) + 10), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ramelo::test

namespace ramelo::test {
namespace {

struct Difference {
    double psnr;
    int maxDiff;
    double share;  // of pixels that differ by more than 8 levels in some channel
};

Difference compare(const QImage& a, const QImage& b) {
    double sum = 0;
    int maxDiff = 0;
    long far = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            int worst = 0;
            for (int shift : {0, 8, 16, 24}) {
                const int d = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
                sum += double(d) * d;
                worst = std::max(worst, d);
            }
            maxDiff = std::max(maxDiff, worst);
            if (worst > 8) ++far;
        }
    }
    const double n = 4.0 * a.width() * a.height();
    const double mse = sum / n;
    return {mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), maxDiff,
            double(far) / (a.width() * a.height())};
}

QImage render(const TreeParams& p, const PassFrame& f, raster::Method method,
              bool ownCurves = false) {
    PainterCanvas canvas;
    canvas.setMethod(method);
    raster::Rasterizer::Options options;
    options.ownCurves = ownCurves;
    canvas.setFastOptions(options);
    SeededRandom random(11);
    drawTree(p, f, canvas, random);
    return canvas.image();
}

using raster::AtSimdLevel;
using raster::SimdLevel;

class PictureAtLevel : public AtSimdLevel {};
RAMELO_AT_EVERY_SIMD_LEVEL(PictureAtLevel);

TEST_P(PictureAtLevel, FastRasterMatchesThePlainRendering) {
    struct Variant {
        const char* name;
        int preset;
        bool winding;
        int32_t LT;
        bool translucent;
    } variants[] = {
        {"A", 0, false, 1, false},        {"B", 1, false, 1, false},
        {"C", 2, false, 2, false},        {"D", 3, true, 3, false},
        {"A wind", 0, true, 1, false},    {"D straight", 3, false, 3, false},
        {"B flowers", 1, false, 2, true}, {"C autumn", 2, true, 3, true},
        {"B no tint", 1, false, 0, true},
    };
    for (const Variant& v : variants) {
        TreeParams p;
        applyPreset(p, v.preset);
        p.WB = v.winding;
        p.LFOn = true;
        p.LT = v.LT;
        if (v.translucent) {
            p.TrColor = colourField(0x8054300E);
            p.ChgColor = colourField(0x10060404);  // every level its own alpha
            p.FlColor = colourField(0x40FFAAAA);
            p.CFlColor = colourField(0xC0FFCCCC);
            p.Lf2aColor = colourField(0x01F7E726);
            p.CLf2bColor = colourField(0xFFFFDD33);
        }
        for (const PassFrame& f :
             {PassFrame{800, 600, 800, 402}, PassFrame{1001, 777, 1001, 579}}) {
            const QImage plain = render(p, f, raster::Method::Plain);
            for (bool ownCurves : {false, true}) {
                const QImage fast = render(p, f, raster::Method::Fast, ownCurves);
                const Difference d = compare(plain, fast);
                // Stated tolerance: PSNR at least 40 dB everywhere; no channel of any pixel off
                // by more than 40 of 255 (antialiased edges of wide strokes) and at most 0.5 % of
                // the pixels off by more than 8. Winding strokes by the own rasteriser are judged
                // against the exact stroke instead (CurveReferenceTest), which they follow more
                // closely than QPainter's stroker; here only that they are the same tree (PSNR
                // at least 38 dB against QPainter's).
                const bool curves = ownCurves && v.winding;
                const bool within = d.psnr >= (curves ? 38.0 : 40.0) &&
                                    (curves || (d.maxDiff <= 40 && d.share <= 0.005));
                EXPECT_TRUE(within)
                    << v.name << " " << f.formWidth << " own curves " << ownCurves << ": psnr "
                    << d.psnr << " max " << d.maxDiff << " share " << d.share << "; "
                    << savePictures(fast, plain,
                                    std::string("fast-") + v.name + "-" +
                                        std::to_string(f.formWidth) + (ownCurves ? "-curves" : ""));
                if (std::getenv("RAMELO_PICTURE_DIFF")) {
                    std::fprintf(stderr, "%s %d curves %d: psnr %.1f max %d share %.4f\n", v.name,
                                 f.formWidth, ownCurves, d.psnr, d.maxDiff, d.share);
                }
            }
        }
    }
}

// The worst trees of every kind (two-way, three-way, winding, with leaves, flowers and
// translucent colours, thin and wide pens), straight into the picture and through the scaled
// canvas of a dense screen: every level draws the scalar level's picture, byte for byte (but
// for a winding tree's few pixels at AVX-512, below).
TEST_P(PictureAtLevel, EveryLevelDrawsTheScalarPicture) {
    struct Tree {
        const char* name;
        TreeParams p;
        double scale;
    };
    std::vector<Tree> trees;
    TreeParams two;
    two.NB = 12;
    two.ND = 2;
    two.LFOn = true;
    two.BLVar = two.BWVar = true;
    trees.push_back({"two-way", two, 1.0});
    TreeParams three = two;
    three.NB = 7;
    three.ND = 3;
    trees.push_back({"three-way", three, 1.0});
    TreeParams winding = two;
    winding.WB = true;
    trees.push_back({"winding", winding, 1.0});
    trees.push_back({"winding dense", winding, 2.0});
    for (int preset = 0; preset < 4; ++preset) {
        TreeParams p;
        applyPreset(p, preset);
        p.LFOn = true;
        p.LT = preset % 4;
        p.WB = preset % 2 == 1;
        if (preset == 2) {
            p.TrColor = colourField(0x8054300E);
            p.ChgColor = colourField(0x10060404);
            p.FlColor = colourField(0x40FFAAAA);
        }
        trees.push_back({"preset", p, preset == 3 ? 1.5 : 1.0});
    }
    TreeParams thin = winding;
    thin.TW = 2;
    trees.push_back({"thin winding", thin, 1.0});
    const PassFrame frame{1001, 777, 1001, 579};
    auto draw = [&](const Tree& t, SimdLevel level) {
        raster::ScopedSimdLevel at(level);
        PainterCanvas canvas;
        canvas.setMethod(raster::Method::Fast);
        SeededRandom random(23);
        if (t.scale == 1.0) {
            drawTree(t.p, frame, canvas, random);
            return canvas.image();
        }
        ScaledCanvas scaled(canvas, t.scale);
        drawTree(t.p, frame, scaled, random);
        return canvas.image();
    };
    for (const Tree& t : trees) {
        const QImage want = draw(t, SimdLevel::Scalar);
        const QImage got = draw(t, GetParam());
        ASSERT_EQ(got.size(), want.size()) << t.name;
        const std::string diff = pictureDifference(
            got, want, std::string("level-") + raster::simdLevelName(GetParam()) + "-" + t.name);
        EXPECT_TRUE(diff.empty()) << t.name << " x" << t.scale << ": " << diff;
    }
}

}  // namespace
}  // namespace ramelo::test

namespace ramelo::test {
namespace {

TEST(PictureTest, NewPassLeavesACopyOfTheLastPictureAlone) {
    // The canvas reuses its picture's memory for the next pass only when nobody else holds it.
    TreeParams p;
    p.NB = 8;
    PainterCanvas canvas;
    SeededRandom random(4);
    const PassFrame frame = PassFrame::forPicture(900, 700);
    drawTree(p, frame, canvas, random);
    const QImage kept = canvas.image();  // shares the data
    const QImage snapshot = kept.copy();
    p.TW = 40;
    drawTree(p, frame, canvas, random);
    EXPECT_TRUE(kept == snapshot);
    EXPECT_FALSE(canvas.image() == snapshot);
}

TEST(PictureTest, LargePictureIsWhiteWhenNothingIsDrawn) {
    // Large pictures are cleared on a second thread; reading the picture waits for it.
    for (auto method : {raster::Method::Plain, raster::Method::Fast}) {
        PainterCanvas canvas;
        canvas.setMethod(method);
        TreeParams p;
        SeededRandom random(2);
        drawTree(p, PassFrame::forPicture(1200, 900), canvas, random);  // a tree first
        p.NB = 0;
        drawTree(p, PassFrame::forPicture(1200, 900), canvas, random);
        const QImage& img = canvas.image();
        ASSERT_EQ(img.size(), QSize(1200, 900));
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) ASSERT_EQ(row[x], 0xFFFFFFFFu) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace ramelo::test

namespace ramelo::test {
namespace {

TEST(PictureTest, APassOntoTheLastPictureLeavesNothingOfIt) {
    // A pass onto the picture of the last pass clears only what that pass drew. Whatever the
    // last tree held (leaves, thin lines, QPainter's curves, a pen wider than the picture) and
    // whatever the background became, the picture is the one a fresh canvas draws.
    TreeParams wide;
    wide.NB = 10;
    wide.LFOn = true;
    wide.BLVar = wide.BWVar = true;
    TreeParams winding;
    applyPreset(winding, 3);
    TreeParams huge;
    huge.NB = 3;
    huge.TW = 3000;
    huge.LFOn = true;
    huge.LeafSize = 80;
    TreeParams bare = wide;  // the outermost pixels of a row are thin lines
    bare.LFOn = false;
    TreeParams small;
    small.NB = 2;
    const TreeParams trees[] = {wide, bare, winding, huge, small};
    raster::Rasterizer::Options serial;
    serial.bands = false;
    raster::Rasterizer::Options threads;
    threads.adaptive = false;
    raster::Rasterizer::Options curves;  // winding strokes by the own rasteriser
    curves.ownCurves = true;
    const PassFrame frame = PassFrame::forPicture(900, 600);
    for (const raster::Rasterizer::Options& options :
         {raster::Rasterizer::Options{}, serial, threads, curves}) {
        PainterCanvas kept;
        kept.setFastOptions(options);
        for (size_t last = 0; last < std::size(trees); ++last) {
            for (size_t next = 0; next < std::size(trees); ++next) {
                for (uint32_t background : {0xFFFFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu}) {
                    SeededRandom a(last + 1);
                    drawTree(trees[last], frame, kept, a);
                    kept.setBackground(background);  // the second and third a new background
                    SeededRandom b(next + 10);
                    drawTree(trees[next], frame, kept, b);
                    PainterCanvas fresh;
                    fresh.setFastOptions(options);
                    fresh.setBackground(background);
                    SeededRandom c(next + 10);
                    drawTree(trees[next], frame, fresh, c);
                    ASSERT_TRUE(kept.image() == fresh.image())
                        << "after tree " << last << ", tree " << next << " background " << std::hex
                        << background;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ramelo::test
