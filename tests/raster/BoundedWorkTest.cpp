// Winding strokes with pens far wider than the picture are cut to it as straight ones are:
// trees that took tens of seconds (a minute for the second) finish at once.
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
    const Case cases[] = {
        {"TW 1000000, 7 levels", million, PassFrame::forPicture(796, 402)},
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

}  // namespace
}  // namespace ramelo::raster
