// Values no control allows (from a hand-edited settings file or a favourite) must never crash,
// hang or reach undefined behaviour, and shapes far larger than the picture must still paint
// what they cover.
#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <functional>
#include <limits>

#include "raster/PainterCanvas.h"
#include "tests/tree/TreeTestUtil.h"

namespace ramelo::test {
namespace {

// The name only labels failure messages, while apply overwrites its field, or the whole set of
// colours, in parameters that are already filled in.
struct Mutation {
    const char* name;
    std::function<void(TreeParams&)> apply;
};

// Builds 93 mutations: 11 integer fields with 7 values each, then 5 for NB, 7 for GR and 4 for the
// colours. Each one touches a single field or the colours as a group, so the name in a failed
// assertion points at the cause.
std::vector<Mutation> mutations() {
    std::vector<Mutation> m;
    const int32_t ints[] = {INT32_MIN, -1000, -1, 0, 1, 1000000, INT32_MAX};
    // The stored function has to copy field and v, because it runs after this call has returned
    // and its locals are gone.
    auto add = [&](const char* name, int32_t TreeParams::*field) {
        for (int32_t v : ints) m.push_back({name, [field, v](TreeParams& p) { p.*field = v; }});
    };
    add("TW", &TreeParams::TW);
    add("TL", &TreeParams::TL);
    add("BL", &TreeParams::BL);
    add("BW", &TreeParams::BW);
    add("CBL", &TreeParams::CBL);
    add("LT", &TreeParams::LT);
    add("ND", &TreeParams::ND);
    add("BDir", &TreeParams::BDir);
    add("LeafSize", &TreeParams::LeafSize);
    add("DrawRange", &TreeParams::DrawRange);
    add("MaxNB", &TreeParams::MaxNB);
    // NB sets how many levels are drawn and the number of strokes grows with each level, so it
    // gets a list of its own that stops at 7. The large values of ints would ask for more work
    // than a test can finish.
    for (int32_t v : {INT32_MIN, -1, 0, 1, 7})
        m.push_back({"NB", [v](TreeParams& p) { p.NB = v; }});
    // 1e4900 fits an extended long double but not a double, so narrowing GR on the way would turn
    // it into infinity. NaN compares false with everything, which tests range checks written as
    // plain comparisons.
    const long double inf = std::numeric_limits<long double>::infinity();
    for (long double g :
         {0.0L, 1e300L, -5.0L, 1e4900L, inf, -inf, std::numeric_limits<long double>::quiet_NaN()})
        m.push_back({"GR", [g](TreeParams& p) { p.GR = g; }});
    // The low 32 bits are all zero for 0 and INT64_MIN and all one for -1 and INT64_MAX, so each
    // pair differs only in the high half of the field.
    for (int64_t c : {int64_t{0}, int64_t{-1}, INT64_MIN, INT64_MAX}) {
        m.push_back({"colours", [c](TreeParams& p) {
                         p.TrColor = p.ChgColor = p.FlColor = p.CFlColor = p.LfColor = p.CLfColor =
                             c;
                         p.Lf2aColor = p.CLf2aColor = p.Lf2dColor = p.CLf2dColor = c;
                     }});
    }
    return m;
}

TEST(HostileTest, EveryFieldAtItsExtremesFinishesOnARealCanvas) {
    // Two option sets: everything random on (with leaves and winding), and everything off.
    for (bool options : {true, false}) {
        for (const Mutation& mu : mutations()) {
            TreeParams p;
            p.NB = 4;
            p.ND = 3;
            p.BDir = 1;
            p.LFOn = true;
            p.LT = 3;
            p.BLVar = p.BWVar = p.RandDiv = p.WB = options;
            // The mutation comes last so that it wins over the base values just set, such as NB,
            // ND, BDir and LT.
            mu.apply(p);
            for (auto method : {raster::Method::Plain, raster::Method::Fast}) {
                PainterCanvas canvas;
                canvas.setMethod(method);
                // A new generator with the same seed for each pass gives both methods the same
                // random numbers.
                SeededRandom random(5);
                drawTree(p, PassFrame::forPicture(200, 120), canvas, random);
                // The size must hold even where NB leaves nothing to draw, since the pass still
                // resets the canvas to the picture size.
                ASSERT_EQ(canvas.image().size(), QSize(200, 120)) << mu.name;
            }
        }
    }
}

TEST(HostileTest, PictureSizesThatAreNotPositive) {
    // The picture is W - 4 by H - 198, so these frames give 0 x 0, -1 x 402 and 796 x -98. INT_MIN
    // would leave the range of int in that subtraction. The last two have a usable size but a
    // position that is not finite.
    const PassFrame frames[] = {
        {4, 198, 0, 0},
        {3, 600, 0, 402},
        {800, 100, 796, -98},
        {INT_MIN, INT_MIN, -1, -1},
        {INT_MAX, 150, 10, 10},
        {800, 600, std::numeric_limits<float>::quiet_NaN(), 402},
        {800, 600, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()},
    };
    for (const PassFrame& f : frames) {
        TreeParams p;
        p.NB = 6;
        p.LFOn = true;
        PainterCanvas canvas;
        SeededRandom random(1);
        drawTree(p, f, canvas, random);
        // A picture without area may be a null image, while any other must have a real width.
        EXPECT_TRUE(canvas.image().isNull() || canvas.image().width() > 0);
        // The recording shows the size that the pass hands to the canvas in its first operation,
        // which must already be held at 0 or more. Its generator starts from the same seed as the
        // painted pass.
        RecordingCanvas rec;
        SeededRandom random2(1);
        drawTree(p, f, rec, random2);
        ASSERT_FALSE(rec.ops().empty());
        EXPECT_GE(rec.ops()[0].width, 0);
        EXPECT_GE(rec.ops()[0].height, 0);
    }
}

QRgb pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y);
}

TEST(HostileTest, HugeShapesPaintWhatTheyCover) {
    // Each shape's edge crosses a 200 x 100 picture at y = 50 (or is far away): pixels a few
    // rows away from the edge are fully inside or fully outside.
    const uint32_t red = 0xFFFF0000u;
    // The two flags are the expected cover at y = 45 and y = 55. Fills use the red set before draw
    // is called, and the strokes set their own pen.
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
        bool topCovered, bottomCovered;
    } cases[] = {
        {"disc below",
         [](Canvas& c) {
             // A circle of radius 100000 with its top at (100, 50). Across the picture its edge
             // drops by only about 100 x 100 / 200000 = 0.05 pixels, so it acts as a level line.
             c.fillEllipse(RectF{100 - 1e5f, 50, 100 + 1e5f, 50 + 2e5f});
         },
         false, true},
        {"disc covering",
         [](Canvas& c) {
             c.fillEllipse(RectF{-1e9f, -1e9f, 1e9f, 1e9f});
         },
         true, true},
        {"disc far",
         [](Canvas& c) {
             c.fillEllipse(RectF{1e9f, 1e9f, 1e9f + 10, 1e9f + 10});
         },
         false, false},
        {"pen 200000 above",
         [](Canvas& c) {
             // Half the pen is 100000, so the stroke about y = -99950 ends at y = 50.
             c.setStroke(0xFFFF0000u, 200000);
             c.strokeLine(PointF{-50, -1e5f + 50}, PointF{250, -1e5f + 50});
         },
         true, false},
        {"pen cap below",
         [](Canvas& c) {
             // The line itself starts at y = 100050. Only a cap that reaches half the pen width,
             // 100000, past the start covers the rows from y = 50 down.
             c.setStroke(0xFFFF0000u, 200000);
             c.strokeLine(PointF{100, 1e5f + 50}, PointF{100, 1e9f});
         },
         false, true},
        {"ring thick",
         [](Canvas& c) {
             // The centre is at y = -49950 with radius 100000, and half the pen is 50000, so the
             // hole has radius 50000 and ends at y = 50. The fill is red as well, so white at y =
             // 45 also shows that drawEllipse leaves the inside open.
             c.setStroke(0xFFFF0000u, 100000);
             c.drawEllipse(RectF{100 - 1e5f, 50 + 5e4f - 2e5f, 100 + 1e5f, 50 + 5e4f});
         },
         false, true},  // the hole of the ring reaches down to y = 50
        {"cubic far",
         [](Canvas& c) {
             // All four points share one y, so the curve is a level line. The square of 1e20 is
             // beyond the range of float, which a length worked out in float would not survive.
             c.setStroke(0xFFFF0000u, 200000);
             c.strokeCubic(PointF{-1e20f, -1e5f + 50}, PointF{0, -1e5f + 50}, PointF{0, -1e5f + 50},
                           PointF{1e20f, -1e5f + 50});
         },
         true, false},
        // Stroked with the pen, cut to the picture, or (wider still) as the union of its pieces.
        {"cubic pen 3000 below",
         [](Canvas& c) {
             // Half the pen is 1500, so the upper edge is at 1550 - 1500 = 50.
             c.setStroke(0xFFFF0000u, 3000);
             c.strokeCubic(PointF{-500, 1550}, PointF{0, 1550}, PointF{200, 1550},
                           PointF{700, 1550});
         },
         false, true},
        {"cubic pen 600000 above",
         [](Canvas& c) {
             // Half the pen is 300000, so the lower edge is at -299950 + 300000 = 50.
             c.setStroke(0xFFFF0000u, 600000);
             c.strokeCubic(PointF{-1e6f, -299950}, PointF{0, -299950}, PointF{200, -299950},
                           PointF{1e6f, -299950});
         },
         true, false},
        {"line at 1e30",
         [](Canvas& c) {
             // The lower edge is at -25 + 75 = 50, with ends far too distant for squared lengths
             // in float.
             c.setStroke(0xFFFF0000u, 150);
             c.strokeLine(PointF{-1e30f, -25}, PointF{1e30f, -25});
         },
         true, false},
    };
    for (auto method : {raster::Method::Plain, raster::Method::Fast}) {
        for (const Case& c : cases) {
            PainterCanvas canvas;
            canvas.setMethod(method);
            canvas.reset(200, 100);
            canvas.setFill(red);
            c.draw(canvas);
            canvas.finish();
            const QImage& img = canvas.image();
            // The first, middle and last columns show whether the cover reaches across the full
            // width.
            for (int x : {0, 100, 199}) {
                EXPECT_EQ(pixel(img, x, 45) == red, c.topCovered) << c.name << " x " << x;
                EXPECT_EQ(pixel(img, x, 55) == red, c.bottomCovered) << c.name << " x " << x;
                // Five rows from the edge no blended shade is allowed. The first check alone would
                // accept any colour but red where nothing should be painted.
                EXPECT_TRUE(pixel(img, x, 45) == red || pixel(img, x, 45) == 0xFFFFFFFFu) << c.name;
            }
        }
    }
}

TEST(HostileTest, GeometryThatIsNotFiniteIsSkipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (auto method : {raster::Method::Plain, raster::Method::Fast}) {
        PainterCanvas canvas;
        canvas.setMethod(method);
        canvas.reset(50, 50);
        // Pen and fill are opaque black on the white picture, so anything painted by a call that
        // should be skipped shows up.
        canvas.setStroke(0xFF000000u, 5);
        canvas.setFill(0xFF000000u);
        canvas.strokeLine(PointF{nan, 10}, PointF{20, 20});
        canvas.strokeLine(PointF{-inf, 10}, PointF{inf, 10});
        canvas.strokeCubic(PointF{0, 0}, PointF{nan, 0}, PointF{10, 10}, PointF{20, 20});
        canvas.fillEllipse(RectF{0, 0, inf, 10});
        canvas.drawEllipse(RectF{nan, nan, 10, 10});
        // The line is finite here and only the pen width is not. It must be skipped, not drawn
        // with the earlier width of 5.
        canvas.setStroke(0xFF000000u, nan);
        canvas.strokeLine(PointF{0, 0}, PointF{50, 50});
        canvas.setStroke(0xFF000000u, inf);
        canvas.strokeLine(PointF{0, 0}, PointF{50, 50});
        const QImage& img = canvas.image();
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) ASSERT_EQ(img.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
}

TEST(HostileTest, WideTrunkCoversThePictureInTheBranchColour) {
    // TW 100000: the trunk is 114865 pixels wide and its branches 85000: every pixel ends up in
    // the colour of the last opaque branch of level 1.
    TreeParams p;
    p.TW = 100000;
    // With one level of branches, nothing deeper paints over the colour that is checked.
    p.NB = 1;
    p.BLVar = p.BWVar = false;
    PainterCanvas canvas;
    SeededRandom random(3);
    drawTree(p, PassFrame{}, canvas, random);
    const QImage& img = canvas.image();
    // The trunk is painted in the level 0 colour, so finding the level 1 colour shows that the
    // branches covered it.
    const uint32_t level1 = BranchColor(p.TrColor, p.ChgColor, 1);
    // These nine points are the corners, the middles of the sides and the centre of the 796 x 402
    // picture.
    for (int y : {0, 200, 401})
        for (int x : {0, 398, 795}) EXPECT_EQ(img.pixel(x, y), level1) << x << "," << y;
}

}  // namespace
}  // namespace ramelo::test
