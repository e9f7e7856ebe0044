// Winding strokes against the exact stroke: the cubic swept by a disc of half the pen's width,
// with round caps, sampled 16 x 16 times a pixel and blended once with the stroke's colour. The
// default method must come at least as close to it as QPainter's stroker does, and must blend
// every pixel of a stroke once, also where the pieces of a flattened curve meet.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "raster/Blend.h"
#include "raster/PainterCanvas.h"
#include "tests/raster/ExactStroke.h"
#include "tests/tree/TreeTestUtil.h"

namespace ramelo::test {
namespace {

// Over the premultiplied channels of every pixel.
double psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift = 0; shift < 32; shift += 8) {
                const double d = double((p[x] >> shift) & 0xFF) - double((q[x] >> shift) & 0xFF);
                sum += d * d;
            }
    }
    const double mse = sum / (4.0 * a.width() * a.height());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The strokes of `ops` (lines and cubics with their settings) on a picture of `size`: exactly,
// by QPainter and by the default method.
struct Three {
    QImage exact, plain, fast;
};

Three drawThree(const std::vector<DrawOp>& ops, const QSize& size, uint32_t background) {
    std::vector<DrawOp> strokes{DrawOp::reset(size.width(), size.height())};
    ExactPicture exact(size.width(), size.height(), background);
    uint32_t argb = 0xFF000000u;
    float width = 1;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Kind::SetStroke) {
            argb = op.argb;
            width = op.thickness;
            strokes.push_back(op);
        } else if (op.kind == DrawOp::Kind::Line || op.kind == DrawOp::Kind::Cubic) {
            if (width > 0 && (argb >> 24) != 0) exact.stroke(op, argb, width);
            strokes.push_back(op);
        }
    }
    Three out;
    out.exact = exact.image();
    for (auto method : {raster::Method::Plain, raster::Method::Fast}) {
        PainterCanvas canvas;
        canvas.setMethod(method);
        canvas.setBackground(background);
        replayOps(strokes, canvas);
        canvas.finish();
        (method == raster::Method::Plain ? out.plain : out.fast) =
            canvas.image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return out;
}

void report(const std::string& name, double plain, double fast) {
    if (std::getenv("RAMELO_PICTURE_DIFF"))
        std::fprintf(stderr, "%s: against the exact stroke QPainter %.2f dB, default %.2f dB\n",
                     name.c_str(), plain, fast);
}

TEST(CurveReferenceTest, WindingTreesAtLeastAsCloseAsQPainter) {
    struct Scene {
        const char* name;
        int preset;
        bool translucent;
        int levels;  // 0: the preset's
        QSize size;
    } scenes[] = {
        {"D", 3, false, 0, {796, 402}},
        {"D translucent", 3, true, 0, {601, 333}},
        {"B winding translucent", 1, true, 9, {520, 360}},
        {"C winding translucent", 2, true, 0, {701, 333}},
    };
    for (const Scene& s : scenes) {
        TreeParams p;
        applyPreset(p, s.preset);
        p.WB = true;
        if (s.levels) p.NB = s.levels;
        if (s.translucent) {
            p.TrColor = colourField(0x8054300E);
            p.ChgColor = colourField(0x10060404);  // every level an alpha of its own
        }
        RecordingCanvas rec;
        SeededRandom random(17);
        drawTree(p, PassFrame::forPicture(s.size.width(), s.size.height()), rec, random);
        const Three t = drawThree(rec.ops(), s.size, 0xFFFFFFFFu);
        const double plain = psnr(t.plain, t.exact), fast = psnr(t.fast, t.exact);
        report(s.name, plain, fast);
        EXPECT_GE(fast, plain) << s.name;
    }
}

TEST(CurveReferenceTest, EachPixelOfAStrokeBlendedOnce) {
    // One translucent stroke over a plain background: every pixel is that background with the
    // colour blended once at some coverage, never twice where pieces overlap; the pixels well
    // inside the stroke get exactly the full blend.
    const uint32_t background = 0xFF3070A0u;
    struct Case {
        const char* name;
        float width;
        DrawOp op;
    } cases[] = {
        {"thin S", 1, DrawOp::cubic({5, 110}, {60, -40}, {120, 200}, {155, 8})},
        {"sub-pixel loop", 0.6f, DrawOp::cubic({10, 100}, {170, 0}, {-10, 0}, {150, 100})},
        {"loop", 7, DrawOp::cubic({10, 100}, {170, 0}, {-10, 0}, {150, 100})},
        {"tight bend", 3, DrawOp::cubic({20, 20}, {140, 115}, {140, 5}, {20, 100})},
        {"wide S", 31, DrawOp::cubic({5, 110}, {60, -40}, {120, 200}, {155, 8})},
        {"cusp", 12, DrawOp::cubic({10, 60}, {150, 60}, {10, 60}, {150, 60.5f})},
        {"nearly straight", 2, DrawOp::cubic({3.3f, 7.1f}, {50, 41}, {100, 79}, {156.6f, 117.2f})},
    };
    for (const uint32_t argb : {0x80F0D020u, 0x20FFFFFFu}) {
        const uint32_t premul = qPremultiply(argb);
        std::set<uint32_t> once;
        for (uint32_t c = 0; c <= 255; ++c) {
            uint32_t v = qPremultiply(background);
            raster::blendPixel(v, premul, c);
            once.insert(v);
        }
        uint32_t full = qPremultiply(background);
        raster::blendPixel(full, premul, 255);
        for (const Case& c : cases) {
            const std::vector<DrawOp> ops{DrawOp::setStroke(argb, c.width), c.op};
            const Three t = drawThree(ops, QSize(160, 120), background);
            const std::vector<QPointF> mid = exactMiddle(c.op);
            long blended = 0;
            for (int y = 0; y < 120; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(t.fast.constScanLine(y));
                for (int x = 0; x < 160; ++x) {
                    ASSERT_TRUE(once.count(row[x]))
                        << c.name << " " << std::hex << argb << std::dec << " at " << x << "," << y;
                    double best = 1e300;
                    for (size_t i = 0; i + 1 < mid.size(); ++i)
                        best = std::min(best, distance2(x + 0.5, y + 0.5, mid[i], mid[i + 1]));
                    if (std::sqrt(best) < c.width / 2 - 0.75) {
                        ASSERT_EQ(row[x], full) << c.name << " at " << x << "," << y;
                        ++blended;
                    }
                }
            }
            if (c.width >= 3) {
                EXPECT_GT(blended, 20) << c.name;
            }
            const double plain = psnr(t.plain, t.exact), fast = psnr(t.fast, t.exact);
            report(std::string(c.name) + (argb == 0x80F0D020u ? " yellow" : " white"), plain, fast);
            EXPECT_GE(fast, plain) << c.name;
        }
    }
}

}  // namespace
}  // namespace ramelo::test
