// The coverage scanners against references worked out here in double precision: the capsule
// (row spans, groups of four, blocks), the poly-capsule, the thin line and the curve
// flattening; and each kernels' level against the scalar one, byte for byte.
#include <gtest/gtest.h>

#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "raster/CapsuleCoverage.h"
#include "raster/CurveFlattening.h"
#include "raster/PolyCapsuleCoverage.h"
#include "raster/ThinLineCoverage.h"
#include "tests/raster/AtSimdLevel.h"
#include "tests/raster/ExactStroke.h"

namespace ramelo::raster {
namespace {

// Coverage of every pixel of a w x h picture, 0..255.
using Grid = std::vector<int>;

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The model the capsule scanners follow, in double precision: clamp(r + 0.5 - d) for the
// distance d of the pixel's centre.
int modelCoverage(double d, double r) {
    const double c = (r + 0.5 - d) * 255.0 + 0.5;
    return c <= 0 ? 0 : (c >= 255 ? 255 : static_cast<int>(c));
}

// The share of the pixel inside the stroke, from 16 x 16 samples.
int supersampled(int x, int y, double ax, double ay, double bx, double by, double r) {
    int inside = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            inside += segmentDistance(x + (i + 0.5) / 16, y + (j + 0.5) / 16, ax, ay, bx, by) < r;
    return (inside * 255 + 128) / 256;
}

Grid capsuleGrid(double ax, double ay, double bx, double by, double r, QSize pic) {
    Grid g(static_cast<size_t>(pic.width()) * pic.height(), 0);
    const CapsuleCoverage c(ax, ay, bx, by, r, pic);
    std::vector<uint8_t> cov(static_cast<size_t>(pic.width()) + 3);
    for (int y = std::max(0, c.firstRow()); y <= std::min(pic.height() - 1, c.lastRow()); ++y) {
        int xs, xe;
        if (!c.row(y, xs, xe, cov.data())) continue;
        EXPECT_GE(xs, 0);
        EXPECT_LT(xe, pic.width());
        for (int x = xs; x <= xe; ++x) g[static_cast<size_t>(y) * pic.width() + x] = cov[x - xs];
    }
    return g;
}

struct Stroke {
    const char* name;
    double ax, ay, bx, by, r;
};

class CoverageAtLevel : public AtSimdLevel {};
RAMELO_AT_EVERY_SIMD_LEVEL(CoverageAtLevel);

// Sets the highest level the processor has, or skips the test with a message naming `level`
// when that is below it.
#define RAMELO_AT_LEAST_SIMD_LEVEL(level)                                                   \
    if (machineSimdLevel() < (level))                                                       \
        GTEST_SKIP() << "level " << simdLevelName(level) << " not run: this processor has " \
                     << simdLevelName(machineSimdLevel());                                  \
    const ScopedSimdLevel atMachineLevel(machineSimdLevel())

TEST_P(CoverageAtLevel, CapsuleFollowsItsModelAndTheArea) {
    const QSize pic(120, 90);
    const Stroke strokes[] = {
        {"short flat", 20.25, 40.5, 90.75, 41.0, 1.0},
        {"steep", 60.3, 5.2, 64.9, 85.1, 3.5},
        {"diagonal 12", 10.1, 10.7, 100.4, 80.2, 6.0},
        {"dot", 50.5, 50.5, 50.5, 50.5, 8.0},
        {"off the left edge", -30.0, 20.0, 40.0, 70.0, 5.0},
        {"ends below the picture", 30.0, 60.0, 80.0, 200.0, 10.0},
        {"wider than the picture", 60.0, -50.0, 60.0, 150.0, 128.0},
        {"starts 9e5 away", -900000.0, 45.0, 60.0, 45.6, 6.0},
        {"from far above, diagonal", 60.0 - 700000.0, -700000.0, 61.0, 46.0, 6.0},
    };
    for (const Stroke& s : strokes) {
        const Grid g = capsuleGrid(s.ax, s.ay, s.bx, s.by, s.r, pic);
        int worstModel = 0, worstArea = 0;
        double sumArea = 0;
        for (int y = 0; y < pic.height(); ++y) {
            for (int x = 0; x < pic.width(); ++x) {
                const int got = g[static_cast<size_t>(y) * pic.width() + x];
                const double d = segmentDistance(x + 0.5, y + 0.5, s.ax, s.ay, s.bx, s.by);
                worstModel = std::max(worstModel, std::abs(got - modelCoverage(d, s.r)));
                const int area = supersampled(x, y, s.ax, s.ay, s.bx, s.by, s.r);
                worstArea = std::max(worstArea, std::abs(got - area));
                sumArea += std::abs(got - area);
            }
        }
        // Single precision four pixels at a time: within 2 of 255 of the double model wherever
        // the stroke starts. Against the true area the distance model is off only at the caps'
        // and the edges' curvature.
        EXPECT_LE(worstModel, 2) << s.name;
        EXPECT_LE(worstArea, 70) << s.name;
        EXPECT_LT(sumArea / (pic.width() * pic.height()), 3.0) << s.name;
    }
}

TEST(CoverageTest, SmallCapsuleBlocksGiveWhatTheRowsGive) {
    // Short strokes of every direction and width that fit a block, dots, and strokes cut by
    // the picture's left and right edges: the block gives each pixel the cover its row gives
    // it to a level, and nothing beyond the row's reach; at each level that has blocks (AVX2
    // and AVX-512), the same blocks.
    RAMELO_AT_LEAST_SIMD_LEVEL(SimdLevel::Avx2);
    std::vector<Grid> blocksAt[2];
    for (SimdLevel level : {SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (level > machineSimdLevel()) {
            std::printf("level %s not run: this processor has %s\n", simdLevelName(level),
                        simdLevelName(machineSimdLevel()));
            continue;
        }
        const ScopedSimdLevel at(level);
        const QSize pic(40, 30);
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> place(-3.0, 43.0), step(-6.0, 6.0), half(0.5, 4.5);
        int blocks = 0, worst = 0;
        for (int i = 0; i < 3000; ++i) {
            const double ax = place(gen), ay = place(gen) - 5;
            const bool dot = i % 10 == 0;
            const double bx = dot ? ax : ax + step(gen), by = dot ? ay : ay + step(gen);
            const double r = half(gen);
            const CapsuleCoverage c(ax, ay, bx, by, r, pic);
            if (!c.inBlock()) continue;
            ++blocks;
            // Columns of the picture, at least one (a stroke just beside the picture has none).
            ASSERT_GE(c.blockLeft(), 0);
            ASSERT_LE(c.blockLeft(), c.blockRight());
            ASSERT_LT(c.blockRight(), pic.width());
            const Grid rows = capsuleGrid(ax, ay, bx, by, r, pic);
            const int y0 = std::max(0, c.firstRow()), y1 = std::min(pic.height() - 1, c.lastRow());
            if (y0 > y1) continue;
            std::vector<uint8_t> cov(static_cast<size_t>(y1 - y0 + 2) *
                                     CapsuleCoverage::kBlockColumns);
            const int stride = c.block(y0, y1, cov.data());
            Grid got(rows.size(), 0);
            for (int y = y0; y <= y1; ++y)
                for (int x = c.blockLeft(); x <= c.blockRight(); ++x)
                    got[static_cast<size_t>(y) * pic.width() + x] =
                        cov[static_cast<size_t>(y - y0) * stride + (x - c.blockLeft())];
            for (size_t k = 0; k < rows.size(); ++k)
                worst = std::max(worst, std::abs(got[k] - rows[k]));
            blocksAt[level == SimdLevel::Avx512].push_back(std::move(got));
        }
        ASSERT_GT(blocks, 1000);
        EXPECT_LE(worst, 1) << "over " << blocks << " strokes";
    }
    if (!blocksAt[1].empty()) {
        EXPECT_EQ(blocksAt[0], blocksAt[1]);
    }
}

TEST_P(CoverageAtLevel, FarStartDrawsWhatANearStartDraws) {
    // The same 12-pixel line across the picture, once starting 9e5 pixels to the left, once
    // just outside the picture.
    const QSize pic(200, 100);
    for (double slope : {0.0, 0.0005, -0.0003}) {
        const double y0 = 50.3;
        auto yAt = [&](double x) { return y0 + slope * x; };
        const Grid far = capsuleGrid(-900000.0, yAt(-900000.0), 150.0, yAt(150.0), 6.0, pic);
        const Grid near = capsuleGrid(-40.0, yAt(-40.0), 150.0, yAt(150.0), 6.0, pic);
        int worst = 0;
        for (size_t i = 0; i < far.size(); ++i) worst = std::max(worst, std::abs(far[i] - near[i]));
        EXPECT_LE(worst, 2) << "slope " << slope;
    }
}

TEST_P(CoverageAtLevel, PolyCapsuleNearTheExactStroke) {
    // Each pixel's coverage against the share of it that the stroke covers (a polyline with a
    // sharp bend, a gentle one and a piece of no length), in a band of rows and in all of them.
    const QSize pic(100, 80);
    const std::vector<QPointF> pts = {{10.5, 70.2}, {30.1, 40.7}, {55.9, 30.3},
                                      {90.4, 35.8}, {90.4, 35.8}, {60.2, 62.9}};
    for (double r : {0.3, 0.5, 1.0, 4.5, 20.0}) {
        test::ExactPicture exact(pic.width(), pic.height(), 0);
        exact.stroke(pts, 0xFFFFFFFFu, 2 * r);
        const QImage truth = exact.image();
        for (auto [top, bottom] : {std::pair{0, 80}, std::pair{33, 61}}) {
            std::vector<uint8_t> scratch;
            std::vector<int> spans;
            const PolyCapsuleCoverage c(pts.data(), static_cast<int>(pts.size()), r, pic.width(),
                                        top, bottom, scratch, spans);
            ASSERT_GE(c.firstRow(), top);
            ASSERT_LE(c.lastRow(), bottom - 1);
            Grid got(static_cast<size_t>(pic.width()) * pic.height(), 0);
            for (int y = c.firstRow(); y <= c.lastRow(); ++y) {
                int xs, xe;
                const uint8_t* cov;
                if (!c.row(y, xs, xe, cov)) continue;
                ASSERT_GE(xs, 0);
                ASSERT_LT(xe, pic.width());
                for (int x = xs; x <= xe; ++x)
                    got[static_cast<size_t>(y) * pic.width() + x] = cov[x - xs];
            }
            double sum = 0;
            int worst = 0;
            for (int y = top; y < bottom; ++y) {
                for (int x = 0; x < pic.width(); ++x) {
                    const int want = qAlpha(truth.pixel(x, y));
                    const int d = std::abs(got[static_cast<size_t>(y) * pic.width() + x] - want);
                    worst = std::max(worst, d);
                    sum += d;
                }
            }
            // Off by at most a quarter at any pixel (at the ends and where the sharp bend's two
            // pieces each cover part of a pixel, the larger part is taken), a tenth of a level
            // on average.
            EXPECT_LE(worst, 64) << "r " << r << " rows " << top;
            EXPECT_LE(sum / (pic.width() * (bottom - top)), 0.1) << "r " << r << " rows " << top;
            if (std::getenv("RAMELO_PICTURE_DIFF"))
                std::fprintf(stderr, "poly r %.1f: worst %d mean %.3f\n", r, worst,
                             sum / (pic.width() * (bottom - top)));
        }
    }
}

// Each pixel's cover as a coverage gives it (0 where no row reaches it).
Grid coverageGrid(const PolyCapsuleCoverage& c, QSize pic) {
    Grid g(static_cast<size_t>(pic.width()) * pic.height(), 0);
    for (int y = c.firstRow(); y <= c.lastRow(); ++y) {
        int xs, xe;
        const uint8_t* cov;
        if (!c.row(y, xs, xe, cov)) continue;
        for (int x = xs; x <= xe; ++x) g[static_cast<size_t>(y) * pic.width() + x] = cov[x - xs];
    }
    return g;
}

TEST(CoverageTest, EveryWayOfWorkingOutTheLanesGivesTheSameCover) {
    // Random flattened curves of any size, pens thinner than a pixel, about a pixel and wider,
    // at any sub-pixel place, and small polylines of their own (a dot, a point repeated, a
    // sharp bend, a reversal), over all rows and over a band that cuts them: two short rows
    // at once, and a small stroke worked out all at once, give each pixel and each row what one
    // row at a time gives them, byte for byte.
    using Lanes = PolyCapsuleCoverage::Lanes;
    RAMELO_AT_LEAST_SIMD_LEVEL(SimdLevel::Avx2);
    const QSize pic(64, 48);
    std::mt19937 gen(7);
    std::vector<std::vector<QPointF>> lines = {
        {{20.3, 20.7}},
        {{20.3, 20.7}, {20.3, 20.7}, {24.1, 22.9}},
        {{10.2, 14.6}, {15.8, 19.1}, {10.9, 21.3}},
        {{30.5, 12.5}, {37.5, 13.0}, {31.0, 13.4}},
        {{50.0, 11.0}, {51.5, 14.0}, {52.0, 18.0}, {51.0, 23.0}, {49.5, 27.0}},
    };
    for (double extent : {72.0, 12.0, 6.0}) {
        // Control points within `extent` of a random place, partly off the picture.
        std::uniform_real_distribution<double> place(-4.0, 68.0), offset(0, extent);
        for (int i = 0; i < 40; ++i) {
            const double cx = place(gen) - extent / 2, cy = place(gen) - extent / 2;
            auto at = [&] { return QPointF(cx + offset(gen), cy + offset(gen)); };
            std::vector<QPointF> pts{at()};
            flattenCubic(pts[0], at(), at(), at(), 0.1, 64, pts);
            lines.push_back(pts);
        }
    }
    int pairedDiffering = 0, widestDiffering = 0, curves = 0, small = 0;
    for (double r : {0.3, 0.5, 0.55, 0.8, 1.3, 3.0}) {
        for (const std::vector<QPointF>& pts : lines) {
            const int n = static_cast<int>(pts.size());
            for (auto [top, bottom] : {std::pair{0, 48}, std::pair{13, 30}}) {
                // Each pixel's cover, then each row's reached columns.
                auto cover = [&](Lanes lanes) {
                    std::vector<uint8_t> scratch;
                    std::vector<int> spans;
                    const PolyCapsuleCoverage c(pts.data(), n, r, pic.width(), top, bottom, scratch,
                                                spans, lanes);
                    Grid g = coverageGrid(c, pic);
                    for (int y = c.firstRow(); y <= c.lastRow(); ++y) {
                        int xs = 0, xe = -1;
                        const uint8_t* row;
                        if (!c.row(y, xs, xe, row)) xs = xe = -1;
                        g.push_back(xs);
                        g.push_back(xe);
                    }
                    return g;
                };
                const Grid rows = cover(Lanes::Rows);
                ++curves;
                if (cover(Lanes::PairedRows) != rows) ++pairedDiffering;
                if (cover(Lanes::Widest) != rows) ++widestDiffering;
                double xmin = 1e9, xmax = -1e9;
                for (const QPointF& p : pts) {
                    xmin = std::min(xmin, p.x());
                    xmax = std::max(xmax, p.x());
                }
                small += xmax - xmin + 2 * r < 12;
            }
        }
    }
    EXPECT_EQ(pairedDiffering, 0) << "of " << curves;
    EXPECT_EQ(widestDiffering, 0) << "of " << curves;
    EXPECT_GT(small, curves / 4);  // the whole-bounds way is taken often
}

// Random strokes and flattened curves, at any sub-pixel place (partly off the picture), of
// every width from a hair to wider than the picture's margin: the coverage at each level is the
// scalar level's, byte for byte.
TEST_P(CoverageAtLevel, EveryLevelGivesTheScalarCover) {
    const QSize pic(64, 48);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> place(-6.0, 70.0), offset(0, 30), half(0.2, 9.0);
    int covered = 0;
    for (int i = 0; i < 400; ++i) {
        const double ax = place(gen), ay = place(gen) - 10, r = half(gen);
        const double bx = i % 7 == 0 ? ax : place(gen), by = i % 7 == 0 ? ay : place(gen) - 10;
        std::vector<QPointF> pts{{ax, ay}};
        flattenCubic(pts[0], {ax + offset(gen), ay - offset(gen)}, {bx - offset(gen), by}, {bx, by},
                     0.1, 64, pts);
        auto grids = [&](SimdLevel level) {
            const ScopedSimdLevel at(level);
            std::vector<uint8_t> scratch;
            std::vector<int> spans;
            const PolyCapsuleCoverage poly(pts.data(), static_cast<int>(pts.size()), r, pic.width(),
                                           0, pic.height(), scratch, spans);
            return std::pair{capsuleGrid(ax, ay, bx, by, r, pic), coverageGrid(poly, pic)};
        };
        const auto want = grids(SimdLevel::Scalar);
        const auto got = grids(GetParam());
        ASSERT_EQ(got.first, want.first) << "stroke " << i;
        ASSERT_EQ(got.second, want.second) << "curve " << i;
        covered +=
            std::count_if(want.second.begin(), want.second.end(), [](int c) { return c > 0; });
    }
    EXPECT_GT(covered, 100000);
}

// The thin line's coverage over rows top .. bottom - 1 of a w x h picture.
Grid thinGrid(double ax, double ay, double bx, double by, QSize pic, int top, int bottom) {
    Grid g(static_cast<size_t>(pic.width()) * pic.height(), 0);
    thinLineCoverage(pic, top, bottom, ax, ay, bx, by, [&](int x, int y, uint32_t a) {
        EXPECT_TRUE(x >= 0 && x < pic.width() && y >= top && y < bottom) << x << "," << y;
        EXPECT_LE(a, 255u);
        int& p = g[static_cast<size_t>(y) * pic.width() + x];
        p = std::min(255, p + static_cast<int>(a));
    });
    return g;
}

TEST(CoverageTest, ThinLineInkAndBandsAlike) {
    const QSize pic(80, 60);
    const Stroke lines[] = {
        {"flat", 5.5, 20.25, 70.5, 23.75, 0.5},         {"steep", 40.2, 3.0, 44.8, 57.0, 0.5},
        {"diagonal", 2.0, 2.0, 78.0, 58.0, 0.5},        {"far start", -9e5, 30.0, 60.0, 30.4, 0.5},
        {"leaves below", 10.0, 50.0, 30.0, 900.0, 0.5}, {"negative", -20.0, -5.0, 50.0, 20.0, 0.5},
    };
    for (const Stroke& s : lines) {
        const Grid whole = thinGrid(s.ax, s.ay, s.bx, s.by, pic, 0, pic.height());
        // The ink of every whole step across the line is one pixel's worth.
        const bool steep = std::fabs(s.bx - s.ax) < std::fabs(s.by - s.ay);
        const int lo = static_cast<int>(std::ceil(
                           std::max(steep ? std::min(s.ay, s.by) : std::min(s.ax, s.bx), 0.0))) +
                       1;
        const int hi =
            static_cast<int>(std::min(steep ? std::max(s.ay, s.by) : std::max(s.ax, s.bx),
                                      double(steep ? pic.height() : pic.width()))) -
            2;
        for (int c = lo; c <= hi; ++c) {
            int ink = 0;
            const int across = steep ? pic.width() : pic.height();
            for (int m = 0; m < across; ++m)
                ink += whole[steep ? static_cast<size_t>(c) * pic.width() + m
                                   : static_cast<size_t>(m) * pic.width() + c];
            // At the picture's edge part of the pair falls outside.
            const double pos = steep ? s.ax + (c + 0.5 - s.ay) * (s.bx - s.ax) / (s.by - s.ay)
                                     : s.ay + (c + 0.5 - s.ax) * (s.by - s.ay) / (s.bx - s.ax);
            if (pos > 3 && pos < across - 3) {
                EXPECT_NEAR(ink, 255, 1) << s.name << " step " << c;
            }
        }
        // Drawn in two bands, split at any row, the pixels are the same.
        for (int split : {1, 17, 30, 59}) {
            const Grid upper = thinGrid(s.ax, s.ay, s.bx, s.by, pic, 0, split);
            const Grid lower = thinGrid(s.ax, s.ay, s.bx, s.by, pic, split, pic.height());
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_EQ(whole[i], upper[i] + lower[i]) << s.name << " split " << split;
        }
    }
}

TEST(CoverageTest, FlattenedCurveStaysOnTheCurve) {
    struct Curve {
        QPointF a, b, c, d;
        bool parabola = false;  // both second differences alike: the bound on the count is tight
    } curves[] = {
        {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
        {{10, 10}, {10, 10}, {10, 10}, {10, 10}},
        {{0, 0}, {3000, -2000}, {-1000, 4000}, {500, 500}},
        {{5, 5}, {6, 5}, {7, 5}, {8, 5}},
        {{0, 0}, {40, 60}, {80, 60}, {120, 0}, true},
        {{0, 0}, {3, 4}, {6, 4}, {9, 0}, true},  // a short tight bend of a few pieces
    };
    constexpr double kTolerance = 0.04;
    for (const Curve& k : curves) {
        std::vector<QPointF> out;
        flattenCubic(k.a, k.b, k.c, k.d, kTolerance, 1024, out);
        ASSERT_FALSE(out.empty());
        EXPECT_LE(out.size(), 1024u);
        EXPECT_EQ(out.back(), k.d);
        auto bez = [&](double t) {
            const double u = 1 - t;
            return u * u * u * k.a + 3 * u * u * t * k.b + 3 * u * t * t * k.c + t * t * t * k.d;
        };
        std::vector<QPointF> poly = {k.a};
        poly.insert(poly.end(), out.begin(), out.end());
        std::vector<QPointF> curve;
        for (int i = 0; i <= 4000; ++i) curve.push_back(bez(i / 4000.0));
        auto distance = [](QPointF p, const std::vector<QPointF>& line) {
            double d = 1e18;
            for (size_t j = 0; j + 1 < line.size(); ++j)
                d = std::min(d, segmentDistance(p.x(), p.y(), line[j].x(), line[j].y(),
                                                line[j + 1].x(), line[j + 1].y()));
            return d;
        };
        // Every point of the curve lies near the polyline, and every point of the polyline
        // (its pieces sampled) near the curve.
        double worst = 0;
        for (size_t i = 0; i < curve.size(); i += 10)
            worst = std::max(worst, distance(curve[i], poly));
        for (size_t j = 0; j + 1 < poly.size(); ++j)
            for (int i = 0; i <= 8; ++i)
                worst =
                    std::max(worst, distance(poly[j] + (poly[j + 1] - poly[j]) * (i / 8.0), curve));
        EXPECT_LE(worst, kTolerance) << k.b.x();
        // On a parabola, chords between points on the curve, as many, would lie further from it
        // than the tolerance (0.057 on the first); the moved points use much of the tolerance
        // rather than more pieces.
        if (k.parabola) {
            EXPECT_GT(worst, 0.5 * kTolerance) << k.b.x();
        }
    }
}

}  // namespace
}  // namespace ramelo::raster
