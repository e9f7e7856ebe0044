// The SVG of a drawing pass: one element per painting operation, exact coordinates, and a
// picture that looks like the raster canvas's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "export/PictureFile.h"
#include "export/SvgWriter.h"
#include "raster/PainterCanvas.h"
#include "tests/export/FailingDevice.h"
#include "tests/export/SvgTestSupport.h"
#include "tree/DisplayList.h"
#include "tree/RandomSource.h"
#include "tree/TreeDrawer.h"

namespace ramelo {
namespace {

using test::Painted;

struct PassCase {
    const char* name;
    void (*adjust)(TreeParams&);
    int width = 796;
    int height = 402;
};

void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<DrawOp> recordPass(const PassCase& c, uint64_t seed) {
    TreeParams params;
    c.adjust(params);
    RecordingCanvas canvas;
    SeededRandom random(seed);
    drawTree(params, PassFrame::forPicture(c.width, c.height), canvas, random);
    return canvas.ops();
}

// Trees that between them use every kind of operation, half-pixel and non-integer coordinates,
// translucent colours, and coordinates far outside the picture.
const PassCase kPasses[] = {
    {"straight", [](TreeParams&) {}},
    {"windingAutumn",
     [](TreeParams& p) {
         p.WB = true;
         p.LFOn = true;
         p.LT = 3;
         p.NB = 8;
     }},
    {"threeWayFlowersUpOddWidth",
     [](TreeParams& p) {
         p.ND = 3;
         p.BDir = 1;
         p.LFOn = true;
         p.LT = 2;
         p.BLVar = false;  // lengths keep their fractions
     },
     801, 300},
    {"leavesWithoutColours",
     [](TreeParams& p) {
         p.LFOn = true;
         p.LT = 7;
         p.RandDiv = true;
     }},
    {"pointLeaves",
     [](TreeParams& p) {
         p.LFOn = true;
         p.LeafSize = 0;
         p.TW = 40;
     }},
    {"hugeAndAlternating",
     [](TreeParams& p) {
         p.ND = 1;
         p.TL = 400000;
         p.BL = 150;
         p.CBL = 300;
         p.DrawRange = 100000000;
         p.NB = 9;
         p.WB = true;
     }},
};

class SvgPassTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(SvgPassTest, ElementsMatchTheRecordedOperationsOneForOne) {
    for (uint64_t seed : {1u, 77u}) {
        const std::vector<DrawOp> ops = recordPass(GetParam(), seed);
        for (uint32_t background : {0xFFFFFFFFu, 0u, 0xFF123456u}) {
            SvgStyle style;
            style.background = background;
            style.fill = 0x80FF0000u;  // shows up on leaves that bring no colour of their own
            const test::ParsedSvg svg = test::parseSvg(svgDocument(ops, style));
            ASSERT_TRUE(svg.ok) << svg.error.toStdString();
            const std::vector<Painted> want =
                test::expectedPaint(ops, background, style.stroke, style.strokeWidth, style.fill);
            ASSERT_GT(want.size(), 2u);
            ASSERT_EQ(svg.elements.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(svg.elements[i], want[i]) << "element " << i << ", seed " << seed;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, SvgPassTest, ::testing::ValuesIn(kPasses),
                         [](const auto& passCase) { return std::string(passCase.param.name); });

TEST(SvgWriterTest, SizeAndScaleLeaveTheCoordinatesAlone) {
    const std::vector<DrawOp> ops = recordPass(kPasses[0], 3);
    SvgStyle style;
    const test::ParsedSvg one = test::parseSvg(svgDocument(ops, style));
    style.scale = 3;
    const test::ParsedSvg three = test::parseSvg(svgDocument(ops, style));
    ASSERT_TRUE(one.ok && three.ok);
    EXPECT_EQ(one.width, 796);
    EXPECT_EQ(one.height, 402);
    EXPECT_EQ(three.width, 3 * 796);
    EXPECT_EQ(three.height, 3 * 402);
    EXPECT_EQ(one.viewBox, QStringLiteral("0 0 796 402"));
    EXPECT_EQ(three.viewBox, one.viewBox);
    EXPECT_EQ(three.elements, one.elements);
}

TEST(SvgWriterTest, OnlyThePictureOfTheLastResetIsWrittenWithTheSettingsCarriedOver) {
    RecordingCanvas c;
    c.reset(50, 40);
    c.setStroke(0xFF0000FFu, 4);
    c.setFill(0xEE00FF00u);
    c.strokeLine({1, 2}, {3, 4});
    c.reset(20, 10);  // wipes the line; the settings stay
    c.fillEllipse({2, 2, 6, 6});
    c.drawEllipse({8.5f, 1, 4.5f, 9});  // right to left: the same ellipse, 4 by 8
    c.strokeLine({0, std::numeric_limits<float>::quiet_NaN()}, {1, 1});  // the raster skips it
    c.strokeCubic({0, 0}, {1e30f, -1e-30f}, {0.1f, 0.2f}, {7, 7});
    const QByteArray doc = svgDocument(c.ops());
    const test::ParsedSvg svg = test::parseSvg(doc);
    ASSERT_TRUE(svg.ok) << svg.error.toStdString();
    EXPECT_EQ(svg.width, 20);
    ASSERT_EQ(svg.elements.size(), 4u);
    EXPECT_EQ(svg.elements[0].kind, DrawOp::Kind::Reset);
    EXPECT_EQ(svg.elements[1].kind, DrawOp::Kind::FillEllipse);
    EXPECT_EQ(svg.elements[1].argb, 0xEE00FF00u);
    EXPECT_EQ(svg.elements[2].kind, DrawOp::Kind::DrawEllipse);
    EXPECT_EQ(svg.elements[2].rect, (RectF{4.5f, 1, 8.5f, 9}));
    EXPECT_EQ(svg.elements[2].argb, 0xFF0000FFu);
    EXPECT_EQ(svg.elements[2].width, 4.0f);
    EXPECT_EQ(svg.elements[3].kind, DrawOp::Kind::Cubic);
    EXPECT_EQ(svg.elements[3].p[1].x, 1e30f);
    EXPECT_EQ(svg.elements[3].p[1].y, -1e-30f);
    EXPECT_TRUE(doc.contains("<ellipse ")) << "a rectangle that is not square";
    EXPECT_TRUE(doc.contains("stroke-linecap=\"round\""));
}

TEST(SvgWriterTest, NothingIsWrittenWithoutAPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingCanvas noReset;
    noReset.strokeLine({0, 0}, {1, 1});
    RecordingCanvas emptyPicture;
    emptyPicture.reset(0, 10);
    for (const RecordingCanvas* c : {&noReset, &emptyPicture}) {
        EXPECT_TRUE(svgDocument(c->ops()).isEmpty());
        const QString path = dir.filePath(QStringLiteral("tree.svg"));
        const SaveResult r = saveSvg(c->ops(), path);
        ASSERT_TRUE(r.has_value()) << "saved without a picture";
        EXPECT_EQ(r->kind, SaveFailure::Kind::EncodeFailed);
        EXPECT_EQ(r->path, path);
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(SvgWriterTest, SaveReplacesAWholeFileOrLeavesEverythingAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<DrawOp> ops = recordPass(kPasses[0], 9);
    const QString path = dir.filePath(QStringLiteral("Tree.SVG"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    ASSERT_EQ(saveSvg(ops, path), std::nullopt);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), svgDocument(ops));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tree.SVG"});

    // A folder that does not exist, and a name taken by a folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.svg")));
    for (const QString& bad : {dir.filePath(QStringLiteral("missing/tree.svg")),
                               dir.filePath(QStringLiteral("taken.svg"))}) {
        const SaveResult r = saveSvg(ops, bad);
        ASSERT_TRUE(r.has_value()) << "saved to " << bad.toStdString();
        EXPECT_EQ(r->kind, SaveFailure::Kind::CannotCreate);
        EXPECT_FALSE(r->cause.isEmpty());
    }
    // A write failing part way: reported, the old file kept.
    const QByteArray whole = svgDocument(ops);
    for (const qint64 limit : {qint64(0), whole.size() / 2, whole.size() - 1}) {
        const SaveResult r = saveSvg(ops, path, {}, test::failAfter(limit));
        ASSERT_TRUE(r.has_value()) << limit;
        EXPECT_EQ(r->kind, SaveFailure::Kind::WriteFailed);
        EXPECT_EQ(r->cause, test::kInjectedCause);
        QFile again(path);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), whole);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tree.SVG"});
    EXPECT_TRUE(isSvgPath(QStringLiteral("a/b.Svg")));
    EXPECT_FALSE(isSvgPath(QStringLiteral("a.svg/b.png")));
}

// Qt's SVG renderer draws the document nearly as the raster canvas draws the operations: the
// same strokes, discs and colours, with antialiasing and curve flattening of its own. It strokes
// curves with QPainter's stroker, whose thin curves lie further from the exact stroke than the
// canvas's own curves (a thin stroke's edge pixels come out up to a fifth lighter or darker),
// so a winding tree differs a little more on average.
TEST(SvgWriterTest, RasterisedDocumentLooksLikeThePicture) {
    for (const PassCase& c : {kPasses[1], kPasses[2], kPasses[3], kPasses[4]}) {
        const bool winding = std::string(c.name) == "windingAutumn";
        const std::vector<DrawOp> ops = recordPass(c, 5);
        for (uint32_t background : {0xFFFFFFFFu, 0u}) {
            PainterCanvas canvas;
            canvas.setBackground(background);
            replayOps(ops, canvas);
            canvas.finish();
            SvgStyle style;
            style.background = background;
            const QImage fromSvg = test::rasterise(svgDocument(ops, style));
            const test::PictureDifference d = test::compare(canvas.image(), fromSvg);
            EXPECT_LT(d.meanAbs, winding ? 0.25 : 0.1) << c.name << " background " << background;
            EXPECT_LT(d.farShare, 0.0001) << c.name << " background " << background;
            if (std::getenv("RAMELO_PICTURE_DIFF")) {
                std::fprintf(stderr, "svg %s background %08x: mean %.4f max %d\n", c.name,
                             background, d.meanAbs, d.maxAbs);
            }
        }
    }
}

}  // namespace
}  // namespace ramelo
