#pragma once
// Coverage of a round-capped stroke (a capsule), row by row, computed apart from writing any
// pixel: each pixel is covered clamp(r + 0.5 - d) for the distance d of its centre to the
// segment. Four pixels at a time in single precision (in plain C++ or with SSE2, the same
// bytes), relative to a start point that is first brought near the picture; a small stroke's
// whole bounds eight or sixteen at a time where the kernels run at AVX2 or AVX-512.

#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "raster/CapsuleShape.h"
#include "raster/Lanes4.h"
#include "raster/SimdLevel.h"

namespace ramelo::raster {

class CapsuleCoverage {
  public:
    // The stroke of half-width r along a-b over a picture of size `pic`. Ends farther outside
    // the picture than kClipMargin beyond the stroke's reach are first cut to that bound, so
    // that the single-precision steps stay near the picture.
    CapsuleCoverage(double ax, double ay, double bx, double by, double r, const QSize& pic);

    // Rows that may be covered (not held to the picture); none when first > last.
    int firstRow() const { return empty_ ? 1 : shape_.firstRow(); }
    int lastRow() const { return empty_ ? 0 : shape_.lastRow(); }

    // The coverage of row y, columns xs .. xe (within the picture), into cov[0 .. xe - xs];
    // false when no column of the row is reached. `cov` holds at least the picture's width
    // plus three (the values past xe - xs are of no meaning).
    // Inline, so that what the rows of one stroke share is worked out once for all of them.
    [[gnu::always_inline]] bool row(int y, int& xs, int& xe, uint8_t* cov) const;

    // A stroke whose reach spans at most kBlockColumns columns of the picture can be worked
    // out over its whole bounds at once, where the kernels run at AVX2 or above: blockLeft()
    // .. blockRight() are those columns (at least one), and block() gives rows y0 .. y1 (within
    // firstRow() .. lastRow()) from blockLeft() into cov, which holds kBlockColumns bytes a row and
    // a row more; it returns how many bytes a row takes there (8 for a block at most 8 columns
    // wide). Each pixel gets the cover that row() gives it, to a level (single-precision rounding
    // may fall the other way), and 0 beyond the reach.
    static constexpr int kBlockColumns = 16;
    bool inBlock() const {
        const int left = blockLeft(), right = blockRight();
        return blocks_ && left <= right && right - left < kBlockColumns;
    }
    int blockLeft() const { return std::max(0, ifloor(std::min(shape_.ax, shape_.bx) - shape_.R)); }
    int blockRight() const {
        return std::min(width_ - 1, iceil(std::max(shape_.ax, shape_.bx) + shape_.R));
    }
    int block(int y0, int y1, uint8_t* cov) const;

    // How far beyond the stroke's reach an end may lie before it is cut.
    static constexpr double kClipMargin = 64.0;

  private:
    static CapsuleShape clipped(double ax, double ay, double bx, double by, double R,
                                const QSize& pic, bool& empty);

    // The columns of row y from `from` to `to` into cov[from - xs ..], four at a time in lanes
    // of G (plain C++ or SSE2).
    template <class G>
    [[gnu::always_inline]] void edge(int y, int xs, int from, int to, uint8_t* cov) const;
    template <class G>
    [[gnu::always_inline]] void rowOf(int y, int xs, int xe, uint8_t* cov) const;

    bool empty_ = false;
    CapsuleShape shape_;
    // A stroke wide enough to have an inside: the pixels whose centres lie this much nearer
    // than full_ are covered wholly without working out their distance (the margin is far more
    // than single precision is off by over a picture).
    bool inner_ = false;
    double innerR_ = 0;
    static constexpr double kInnerMargin = 1e-2;
    int width_;
    double full_;  // centres this near the middle are covered wholly
    bool body_;    // the segment has a length
    double ux_, uy_;
    bool blocks_;  // the kernels work out blocks
};

inline bool CapsuleCoverage::row(int y, int& xs, int& xe, uint8_t* cov) const {
    if (empty_ || !shape_.span(y, width_, xs, xe)) return false;
#ifdef __SSE2__
    if (simdLevel() >= SimdLevel::Sse2) {
        rowOf<Sse2Lanes>(y, xs, xe, cov);
        return true;
    }
#endif
    rowOf<Plain4>(y, xs, xe, cov);
    return true;
}

template <class G>
inline void CapsuleCoverage::rowOf(int y, int xs, int xe, uint8_t* cov) const {
    int is, ie;
    if (inner_ && shape_.inside(y, width_, innerR_, is, ie) && ie - is >= 4) {
        is = std::max(is, xs);
        ie = std::min(ie, xe);
        edge<G>(y, xs, xs, is - 1, cov);
        std::memset(cov + (is - xs), 255, static_cast<size_t>(ie - is + 1));
        edge<G>(y, xs, ie + 1, xe, cov);
    } else {
        edge<G>(y, xs, xs, xe, cov);
    }
}

// Four pixels at a time in single precision (relative to the start point the values are
// small), each covered clamp(R - d); a pixel out of reach gets 0. The last group may reach up
// to three columns past `to` (cov has room for them).
template <class G>
inline void CapsuleCoverage::edge(int y, int xs, int from, int to, uint8_t* cov) const {
    using V = typename G::V;
    using M = typename G::M;
    const CapsuleShape& c = shape_;
    const double ry = y + 0.5 - c.ay;
    const V vux = G::set1(static_cast<float>(ux_));
    const V vuy = G::set1(static_cast<float>(uy_));
    const V vAlongY = G::set1(static_cast<float>(uy_ * ry));
    const V vAcrossY = G::set1(static_cast<float>(ux_ * ry));
    const V vLen = G::set1(static_cast<float>(c.len));
    const V vDx = G::set1(static_cast<float>(c.dx));
    const V vDy = G::set1(static_cast<float>(c.dy));
    const V vRy = G::set1(static_cast<float>(ry));
    const V vR = G::set1(static_cast<float>(c.R));
    const V zero = G::set1(0.0f), scale = G::set1(255.0f), half = G::set1(0.5f);
    const M body = G::maskOf(body_);
    for (int x = from; x <= to; x += 4) {
        const V rx = G::add(G::set1(static_cast<float>(x - c.ax)), G::steps());
        const V along = G::add(G::mul(vux, rx), vAlongY);
        const M inBody = G::both(body, G::both(G::greaterEq(along, zero), G::lessEq(along, vLen)));
        const V across = G::abs(G::sub(vAcrossY, G::mul(vuy, rx)));
        // Beyond the ends: the distance to the nearer end point (a square root that four
        // pixels within the body go without).
        V d = across;
        if (!G::all(inBody)) {
            const M past = G::both(body, G::greaterEq(along, zero));
            const V ex = G::sub(rx, G::select(past, vDx, zero));
            const V ey = G::sub(vRy, G::select(past, vDy, zero));
            const V capD = G::sqrt(G::add(G::mul(ex, ex), G::mul(ey, ey)));
            d = G::select(inBody, across, capD);
        }
        V a = G::add(G::mul(G::sub(vR, d), scale), half);
        a = G::min(G::max(a, zero), scale);
        const uint32_t four = G::bytes(a);  // 0 .. 255 per pixel
        std::memcpy(cov + (x - xs), &four, 4);
    }
}

}  // namespace ramelo::raster
