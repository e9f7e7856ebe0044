// The real canvas puts the tree into the picture.
#include <gtest/gtest.h>

#include <QImage>

#include "PainterCanvas.h"
#include "TreeTestUtil.h"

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
