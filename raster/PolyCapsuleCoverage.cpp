#include "raster/PolyCapsuleCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "raster/Geometry.h"
#include "raster/Lanes4.h"
#include "raster/PolyCapsuleKernels.h"
#include "raster/SimdLevel.h"

namespace ramelo::raster {

using poly::Mode;
using poly::PieceLanes;
using poly::PieceValues;

namespace {

// Sets p[0 .. n) to zero, n >= 1; the short runs a piece adds to a row without a library call.
inline void zeroRun(uint8_t* p, int n) {
    if (n > 16) {
        std::memset(p, 0, static_cast<size_t>(n));
    } else if (n >= 8) {
        const uint64_t z = 0;
        std::memcpy(p, &z, 8);
        std::memcpy(p + n - 8, &z, 8);
    } else if (n >= 4) {
        const uint32_t z = 0;
        std::memcpy(p, &z, 4);
        std::memcpy(p + n - 4, &z, 4);
    } else {
        p[0] = 0;
        if (n > 1) p[1] = 0;
        if (n > 2) p[2] = 0;
    }
}

// The row ry (relative to the piece's start) over the columns xs .. xe, four at a time (G: four
// lanes in plain C++ or with SSE2, the same bytes) into cov (each pixel keeps the larger of its
// cover and the piece's); returns the column after the last group. The last group may reach
// past xe: its pixels there get a new cover of 0, which leaves them as they were (a row's
// length is a whole number of groups, and the last row has three bytes to spare).
template <class G, Mode M>
inline int groups(const PieceLanes<typename G::V>& k, uint8_t* cov, int xs, int xe, double ax,
                  float ry) {
    using V = typename G::V;
    const V four = G::set1(4.0f);
    const V vry = G::set1(ry);
    const V eyBefore = G::mul(vry, vry);
    const V eyPast = G::mul(G::sub(vry, k.dy), G::sub(vry, k.dy));
    V rx = G::add(G::set1(static_cast<float>(xs - ax)), G::steps());
    V along = G::add(G::mul(k.ux, rx), G::mul(k.uy, vry));
    V across = G::sub(G::mul(k.uy, rx), G::mul(k.ux, vry));
    const V alongStep = G::mul(k.ux, four), acrossStep = G::mul(k.uy, four);
    int x = xs;
    for (; x <= xe; x += 4) {
        const V cover = poly::pieceCover<G, M>(rx, along, across, eyBefore, eyPast, k);
        G::merge(cov + x, G::bytes(G::add(G::mul(cover, G::set1(255.0f)), G::set1(0.5f))),
                 std::min(4, xe - x + 1));
        rx = G::add(rx, four);
        along = G::add(along, alongStep);
        across = G::add(across, acrossStep);
    }
    return x;
}

}  // namespace

PolyCapsuleCoverage::PolyCapsuleCoverage(const QPointF* pts, int count, double r, int width,
                                         int top, int bottom, std::vector<uint8_t>& scratch,
                                         std::vector<int>& spans, Lanes lanes)
    : cover_(scratch), spans_(spans), pairs_(lanes != Lanes::Rows && has(Lanes::PairedRows)) {
    [[maybe_unused]] const SimdLevel level = simdLevel();
    const double R = r + poly::kCorner;
    double xmin = pts[0].x(), xmax = xmin, ymin = pts[0].y(), ymax = ymin;
    for (int i = 1; i < count; ++i) {
        xmin = std::min(xmin, pts[i].x());
        xmax = std::max(xmax, pts[i].x());
        ymin = std::min(ymin, pts[i].y());
        ymax = std::max(ymax, pts[i].y());
    }
    x0_ = std::max(0, ifloor(xmin - R));
    x1_ = std::min(width - 1, iceil(xmax + R));
    y0_ = std::max(top, ifloor(ymin - R));
    y1_ = std::min(bottom - 1, iceil(ymax + R));
    if (x0_ > x1_ || y0_ > y1_) {
        y0_ = 0;
        y1_ = -1;
        return;
    }
#ifdef RAMELO_X86_KERNELS
    if (lanes == Lanes::Widest && x1_ - x0_ < 16 && level >= SimdLevel::Avx2) {
        small(pts, count, r);
        return;
    }
#endif
    stride_ = (x1_ - x0_ + 1 + 3) & ~3;  // whole groups of four
    const size_t rows = static_cast<size_t>(y1_ - y0_ + 1);
    const size_t bytes = rows * static_cast<size_t>(stride_);
    if (cover_.size() < bytes + 3) cover_.resize(bytes + 3);
    // Each row's reached columns [lo, hi], none yet. The coverage of a small stroke's bounds is
    // cleared at once; a larger one's row by row as its columns are first reached.
    clearedAll_ = bytes <= 16384;
    if (clearedAll_) std::memset(cover_.data(), 0, bytes);
    spans_.resize(2 * rows);
    for (size_t i = 0; i < rows; ++i) {
        spans_[2 * i] = std::numeric_limits<int>::max();
        spans_[2 * i + 1] = std::numeric_limits<int>::min();
    }
#ifdef __SSE2__
    if (level >= SimdLevel::Sse2) {
        pieces<Sse2Lanes>(pts, count, r);
        return;
    }
#endif
    pieces<Plain4>(pts, count, r);
}

// Each round-capped piece: across its band a pixel is covered by the band's two edges, beyond
// its ends by the edges of a band as wide about the end point, facing the same way (the two
// outer caps are that close to round).
template <class G>
void PolyCapsuleCoverage::pieces(const QPointF* pts, int count, double r) {
    static_assert(sizeof(QPointF) == 2 * sizeof(double));
    poly::forEachPiece(
        reinterpret_cast<const double*>(pts), count, r,
        [&](double ax, double ay, double bx, double by, double before, double after,
            const poly::Direction& dir) {
            piece<G>(poly::placePiece(ax, ay, bx, by, r, before, after, dir, x0_, x1_, y0_, y1_));
        });
}

template <class G, class Place>
void PolyCapsuleCoverage::piece(const Place& p) {
    const PieceLanes<typename G::V> lanes = poly::pieceLanes<G>(p.k);
    const Mode mode = p.mode;
    const double ax = p.ax, ay = p.ay;
#ifdef RAMELO_X86_KERNELS
    // A short row waits here for another to go with it (at AVX2 and above).
    uint8_t* heldCov = nullptr;
    int heldXs = 0, heldN = 0;
    float heldRy = 0;
    auto pair = [&](uint8_t* cov, int xs, int n, float ry) {
        poly::pairedRowsAvx2(mode, p.k, ax, heldCov, heldXs, heldN, heldRy, cov, xs, n, ry);
        heldCov = nullptr;
    };
#endif
    // The rows' columns are worked out a run of rows ahead of drawing them, so that the
    // rows' roundings overlap rather than each waiting for the last row's drawing.
    constexpr int kAhead = 16;
    int starts[kAhead], ends[kAhead];
    for (int y = p.ya; y <= p.yb; ++y) {
        const int j = (y - p.ya) % kAhead;
        if (j == 0) {
            const int n = std::min(kAhead, p.yb - y + 1);
            for (int i = 0; i < n; ++i) poly::rowColumns(p, y + i, starts[i], ends[i]);
        }
        const int xs = starts[j], xe = ends[j];
        if (xs > xe) continue;
        const size_t k = static_cast<size_t>(y - y0_);
        uint8_t* cov = &cover_[k * stride_] - x0_;
        int& lo = spans_[2 * k];
        int& hi = spans_[2 * k + 1];
        if (clearedAll_) {
            lo = std::min(lo, xs);
            hi = std::max(hi, xe);
        } else if (lo > hi) {
            zeroRun(cov + xs, xe - xs + 1);
            lo = xs;
            hi = xe;
        } else {
            if (xs < lo) {
                zeroRun(cov + xs, lo - xs);
                lo = xs;
            }
            if (xe > hi) {
                zeroRun(cov + hi + 1, xe - hi);
                hi = xe;
            }
        }
        const float ry = static_cast<float>(y + 0.5 - ay);
#ifdef RAMELO_X86_KERNELS
        if (pairs_ && xe - xs < 4) {
            if (heldCov) {
                pair(cov, xs, xe - xs + 1, ry);
            } else {
                heldCov = cov;
                heldXs = xs;
                heldN = xe - xs + 1;
                heldRy = ry;
            }
            continue;
        }
#endif
        switch (mode) {
            case Mode::Thick:
                groups<G, Mode::Thick>(lanes, cov, xs, xe, ax, ry);
                break;
            case Mode::ThinWide:
                groups<G, Mode::ThinWide>(lanes, cov, xs, xe, ax, ry);
                break;
            case Mode::Thin:
                groups<G, Mode::Thin>(lanes, cov, xs, xe, ax, ry);
                break;
        }
    }
#ifdef RAMELO_X86_KERNELS
    if (heldCov) pair(heldCov, heldXs, heldN, heldRy);  // with itself
#endif
}

#ifdef RAMELO_X86_KERNELS
void PolyCapsuleCoverage::small(const QPointF* pts, int count, double r) {
    stride_ = x1_ - x0_ < 8 ? 8 : 16;
    clearedAll_ = true;
    const int rows = y1_ - y0_ + 1;
    const size_t bytes = static_cast<size_t>(rows + 1) * stride_;  // a row to spare
    if (cover_.size() < bytes) cover_.resize(bytes);
    std::memset(cover_.data(), 0, bytes);
    spans_.resize(2 * static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        spans_[2 * i] = std::numeric_limits<int>::max();
        spans_[2 * i + 1] = std::numeric_limits<int>::min();
    }
    static_assert(sizeof(QPointF) == 2 * sizeof(double));
    const double* xy = reinterpret_cast<const double*>(pts);
    poly::smallCurveAvx2(xy, count, r, x0_, x1_, y0_, y1_, stride_, cover_.data(), spans_.data());
}
#endif

bool PolyCapsuleCoverage::has(Lanes lanes) {
    switch (lanes) {
        case Lanes::Rows:
            return true;
        case Lanes::PairedRows:
            return simdLevel() >= SimdLevel::Avx2;
        case Lanes::Widest:
            return simdLevel() >= SimdLevel::Avx2;
    }
    return false;
}

}  // namespace ramelo::raster
