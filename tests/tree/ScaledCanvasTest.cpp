// The canvas that draws a pass's geometry larger: ramelo-render's --scale and the window's
// picture on high-density screens.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tree/DisplayList.h"
#include "tree/ScaledCanvas.h"

namespace ramelo {
namespace {

// Feeds one sequence of calls to a bare recorder and to a ScaledCanvas in front of a second
// recorder, then compares the two lists index by index.
TEST(ScaledCanvasTest, MultipliesSizeCoordinatesWidthsAndRectangles) {
    struct Case {
        double scale;
        int width, height;  // of the 10 x 7 picture
    };
    // Whole and fractional device pixel ratios; a fractional size is covered by whole pixels.
    const Case cases[] = {{3, 30, 21}, {1.25, 13, 9}, {1.5, 15, 11}, {1, 10, 7}};
    // At 1.25 the 10 x 7 picture measures 12.5 x 8.75 and is expected as 13 x 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // These scales and the products below are exact in float, so EXPECT_EQ can compare without
        // a tolerance.
        const float k = float(c.scale);
        RecordingCanvas plain, scaled;
        ScaledCanvas big(scaled, c.scale);
        for (Canvas* canvas : {static_cast<Canvas*>(&plain), static_cast<Canvas*>(&big)}) {
            canvas->reset(10, 7);
            canvas->setStroke(0x12345678u, 1.5f);
            canvas->setFill(0x9ABCDEF0u);
            canvas->strokeLine({1, 2}, {3.5f, -4});
            canvas->strokeCubic({1, 1}, {2, 2}, {3, 3}, {4, 4.25f});
            canvas->fillEllipse({1, 2, 3, 4});
            canvas->drawEllipse({-1, -2, 5, 6});
        }
        const auto& p = plain.ops();
        const auto& s = scaled.ops();
        // Stops here on a mismatch, since the fixed indices below would run past a shorter list.
        ASSERT_EQ(s.size(), p.size());
        EXPECT_EQ(s[0].width, c.width);
        EXPECT_EQ(s[0].height, c.height);
        EXPECT_EQ(s[1].argb, 0x12345678u);
        EXPECT_EQ(s[1].thickness, 1.5f * k);
        EXPECT_EQ(s[2].argb, 0x9ABCDEF0u);
        // Ops 3 and 4 are the line and the cubic; a line leaves p[2] and p[3] at zero in both
        // lists, so comparing four points suits both.
        for (size_t i = 3; i < 5; ++i) {
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(s[i].p[j].x, k * p[i].p[j].x);
                EXPECT_EQ(s[i].p[j].y, k * p[i].p[j].y);
            }
        }
        EXPECT_EQ(s[5].rect, (RectF{1 * k, 2 * k, 3 * k, 4 * k}));
        EXPECT_EQ(s[6].rect, (RectF{-1 * k, -2 * k, 5 * k, 6 * k}));
    }
}

TEST(ScaledCanvasTest, SizesThatDoNotFitAndScalesThatAreNoScale) {
    RecordingCanvas huge;
    // 2^26 x 64 is 2^32, more than a 32-bit int holds, while the height of 64 would fit.
    ScaledCanvas(huge, 64).reset(1 << 26, 1);
    EXPECT_EQ(huge.ops()[0].width, 0) << "a size that does not fit gives the empty picture";

    // Zero, negative, NaN and infinite scales are expected to act as 1, leaving size and points
    // unchanged.
    for (double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        RecordingCanvas out;
        ScaledCanvas canvas(out, bad);
        canvas.reset(10, 7);
        canvas.strokeLine({1, 2}, {3, 4});
        EXPECT_EQ(out.ops()[0].width, 10);
        EXPECT_EQ(out.ops()[0].height, 7);
        EXPECT_EQ(out.ops()[1].p[1], (PointF{3, 4}));
    }
}

}  // namespace
}  // namespace ramelo
