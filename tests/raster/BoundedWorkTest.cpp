// Winding strokes with pens far wider than the picture are cut to it as straight ones are:
// trees that took tens of seconds (a minute for the second) finish at once. An opaque stroke
// that covers the whole picture fills it, and nothing drawn before it is drawn at all.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <set>

#include "raster/PainterCanvas.h"
#include "tests/support/ScriptedRandom.h"
#include "tree/TreeDrawer.h"
#include "tree/TreeParams.h"

namespace ramelo::raster {
namespace {

double secondsToDraw(const TreeParams& p, const PassFrame& f, Method method, QImage& out) {
    PainterCanvas canvas;
    canvas.setMethod(method);
    SeededRandom random(7);
    const auto t0 = std::chrono::steady_clock::now();
    drawTree(p, f, canvas, random);
    out = canvas.image();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(BoundedWorkTest, HugeWindingPensFinishAtOnce) {
    struct Case {
        const char* name;
        TreeParams params;
        PassFrame frame;
    };
    TreeParams million;
    million.WB = true;
    million.TW = 1000000;
    million.NB = 7;
    TreeParams presetD;
    applyPreset(presetD, 3);
    presetD.TW = 65535;
    TreeParams deep;  // thousands of 191-pixel strokes under the last covering one
    deep.TW = 11284;
    deep.NB = 14;
    const Case cases[] = {
        {"TW 1000000, 7 levels", million, PassFrame::forPicture(796, 402)},
        {"TW 11284, 14 levels", deep, PassFrame::forPicture(796, 402)},
        {"preset D, TW 65535", presetD, PassFrame::forPicture(571, 360)},
    };
    for (const Case& c : cases) {
        QImage plain, fast;
        // Well under a second in a release build; the limits leave room for sanitizers and a
        // busy machine.
        EXPECT_LT(secondsToDraw(c.params, c.frame, Method::Plain, plain), 20.0) << c.name;
        EXPECT_LT(secondsToDraw(c.params, c.frame, Method::Fast, fast), 20.0) << c.name;
        // The widest strokes cover the picture: it is wholly in branch colours, opaque.
        std::set<QRgb> colours;
        for (int y = 0; y < fast.height(); y += 7)
            for (int x = 0; x < fast.width(); x += 7) colours.insert(fast.pixel(x, y));
        EXPECT_EQ(colours.count(0xFFFFFFFFu), 0u) << c.name;
        for (QRgb colour : colours) EXPECT_EQ(qAlpha(colour), 255) << c.name;
        EXPECT_EQ(plain.size(), fast.size()) << c.name;
    }
}

TEST(BoundedWorkTest, OnlyAnOpaqueStrokeOverTheWholePictureHidesWhatCameBefore) {
    // Red strokes all over a 300 x 200 picture, then one wide stroke: what is left of the red.
    const uint32_t red = 0xFFFF0000u;
    struct Case {
        const char* name;
        uint32_t argb;
        float width;
        PointF a, b;
        bool cubic;
        bool redLeft;  // red still shows somewhere
    } cases[] = {
        {"opaque, covering", 0xFF0000FFu, 1000, {150, 100}, {160, 100}, false, false},
        {"opaque curve, covering", 0xFF0000FFu, 800, {150, 100}, {2000, 900}, true, false},
        {"translucent, covering", 0x800000FFu, 1000, {150, 100}, {160, 100}, false, true},
        // The corners of the picture lie 180 from the centre: a pen of 350 leaves them out.
        {"opaque, all but the corners", 0xFF0000FFu, 350, {150, 100}, {150, 100}, false, true},
        // Covering between its ends only: drawn as any stroke, over the red.
        {"opaque curve, covering between its ends",
         0xFF0000FFu,
         700,
         {-400, 100},
         {700, 100},
         true,
         false},
    };
    for (auto method : {Method::Plain, Method::Fast}) {
        for (const Case& c : cases) {
            PainterCanvas canvas;
            canvas.setMethod(method);
            canvas.reset(300, 200);
            canvas.setStroke(red, 9);
            for (int i = 0; i < 600; ++i)  // more than a batch of items
                canvas.strokeLine(PointF{float(i % 300), 0}, PointF{float(299 - i % 300), 200});
            canvas.setStroke(c.argb, c.width);
            if (c.cubic) {
                canvas.strokeCubic(c.a, PointF{c.a.x, c.a.y + 1}, PointF{c.b.x, c.b.y - 1}, c.b);
            } else {
                canvas.strokeLine(c.a, c.b);
            }
            const QImage& img = canvas.image();
            bool redLeft = false;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    redLeft = redLeft || qRed(img.pixel(x, y)) > 64;
            EXPECT_EQ(redLeft, c.redLeft)
                << c.name << (method == Method::Fast ? " fast" : " plain");
            if (!c.redLeft) {
                EXPECT_EQ(img.pixel(0, 0), c.argb) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace ramelo::raster
