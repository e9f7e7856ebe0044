// Where a pass can have drawn: every pixel a pass changes lies inside its drawn area, for single
// strokes and shapes and for whole trees, so that the window may copy only that much of a new
// picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/DrawnArea.h"
#include "raster/PainterCanvas.h"
#include "tree/RandomSource.h"
#include "tree/TreeDrawer.h"
#include "tree/TreeParams.h"

namespace ramelo::test {
namespace {

// Counts the pixels of `picture` that are not the white background and lie outside `area`.
int changedOutside(const QImage& picture, const QRegion& area) {
    int outside = 0;
    for (int y = 0; y < picture.height(); ++y) {
        // Reads whole pixels as 32-bit values, so the picture must be in a 32-bit format.
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Opaque white counts as untouched, so a shape drawn in pure white would not be
            // noticed. The colour is compared first, which keeps the slower region lookup to
            // pixels that were drawn on.
            if (row[x] != 0xFFFFFFFFu && !area.contains(QPoint(x, y))) {
                ++outside;
            }
        }
    }
    return outside;
}

TEST(DrawnAreaTest, EveryPixelAShapeChangesLiesInsideTheArea) {
    struct Case {
        const char* what;
        std::function<void(Canvas&)> draw;
    };
    const Case cases[] = {
        {"hairline", [](Canvas& c) { c.setStroke(0xFF000000u, 0.5f); c.strokeLine({10.3f, 5}, {90, 70.6f}); }},
        {"wide stroke, round caps", [](Canvas& c) { c.setStroke(0xFF402010u, 31); c.strokeLine({60, 40}, {140, 41}); }},
        {"translucent cubic bulging beyond its ends",
         [](Canvas& c) { c.setStroke(0x80206040u, 6); c.strokeCubic({20, 100}, {-30, 10}, {230, 10}, {180, 100}); }},
        {"leaf: filled and outlined disc",
         [](Canvas& c) {
             c.setFill(0xFF30A030u);
             c.fillEllipse({100.4f, 50.6f, 107.9f, 58.1f});
             c.setStroke(0xFF103010u, 1);
             c.drawEllipse({100.4f, 50.6f, 107.9f, 58.1f});
         }},
        {"outline with a wide pen", [](Canvas& c) { c.setStroke(0xFF000000u, 12); c.drawEllipse({30, 30, 60, 50}); }},
        {"a pen wider than the picture", [](Canvas& c) { c.setStroke(0xFF000000u, 500); c.strokeLine({100, 60}, {101, 61}); }},
        {"partly outside the picture", [](Canvas& c) { c.setStroke(0xFF000000u, 9); c.strokeLine({-50, -20}, {30, 300}); }},
        {"a pen set before the pass", [](Canvas& c) { c.strokeLine({150, 20}, {150, 100}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PainterCanvas canvas;
        // Set before reset on purpose: the pen outlives the reset, and the last case strokes with
        // this width of 14 without setting one. The area has to allow for it too.
        canvas.setStroke(0xFF000000u, 14);  // the pen the pass starts from
        canvas.reset(200, 120);
        c.draw(canvas);
        // The picture is read only after finish, when the drawing is complete.
        canvas.finish();
        const std::optional<QRegion> area = drawnArea(canvas.displayList(), canvas.image().size());
        ASSERT_TRUE(area);
        EXPECT_EQ(changedOutside(canvas.image(), *area), 0);
        // The area may be as large as the picture, 200 * 120 = 24000, but no larger. Equality must
        // pass because the pen of width 500 covers everything.
        EXPECT_LT(area->boundingRect().width() * area->boundingRect().height(), 200 * 120 + 1);
    }
}

TEST(DrawnAreaTest, TreesStayInsideTheirAreaWhichIsASmallPartOfThePicture) {
    for (int preset = 0; preset < 4; ++preset) {
        SCOPED_TRACE(preset);
        TreeParams p;
        applyPreset(p, preset);
        // Set after applyPreset, so that leaves are drawn, and must be covered, whichever preset
        // is used.
        p.LFOn = true;
        const PassFrame frame = PassFrame::forPicture(1000, 600);
        PainterCanvas canvas;
        // A fixed seed for each preset, 41 to 44, keeps the trees the same from run to run.
        SeededRandom random(41 + preset);
        drawTree(p, frame, canvas, random);
        const QImage& picture = canvas.image();
        const std::optional<QRegion> area = drawnArea(canvas.displayList(), picture.size());
        ASSERT_TRUE(area);
        EXPECT_EQ(changedOutside(picture, *area), 0);
        qint64 covered = 0;
        // The rectangles of a QRegion do not overlap, so their sizes add up to the exact area.
        for (const QRect& r : *area) {
            covered += qint64(r.width()) * r.height();
        }
        // Being inside the area is easy to meet by returning the whole picture; this bound rules
        // that out. For 1000 by 600 pixels the limit would be 450000.
        EXPECT_LT(covered, qint64(picture.width()) * picture.height() * 3 / 4)
            << "the area saves nothing";
    }
}

TEST(DrawnAreaTest, ACoordinateThatIsNotFiniteLeavesTheAreaUnknown) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        DisplayList pass;
        pass.ops.push_back(DrawOp::reset(100, 100));
        pass.ops.push_back(DrawOp::line({10, 10}, {v, 20}));
        // No value means the area is unknown, which differs from an empty region, where nothing
        // was drawn.
        EXPECT_FALSE(drawnArea(pass, {100, 100}));
        // Replaces the bad line with a bad pen width. The line added next has finite ends, so only
        // the width can make the area unknown.
        pass.ops.back() = DrawOp::setStroke(0xFF000000u, v);
        pass.ops.push_back(DrawOp::line({10, 10}, {20, 20}));
        EXPECT_FALSE(drawnArea(pass, {100, 100}));
    }
    DisplayList outside;
    // These coordinates are finite but beyond the range of a 32-bit int, so they have to be
    // limited before they become pixel positions.
    outside.ops.push_back(DrawOp::line({-1e30f, -1e30f}, {-1e29f, -5}));
    outside.ops.push_back(DrawOp::line({500, 2e9f}, {600, 3e9f}));
    const std::optional<QRegion> none = drawnArea(outside, {100, 100});
    // Strokes wholly outside the picture give a known, empty area: a value is present and holds no
    // pixels.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

}  // namespace
}  // namespace ramelo::test
