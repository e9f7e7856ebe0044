#pragma once
// Coverage of a round-capped stroke (a capsule), row by row, computed apart from writing any
// pixel: each pixel is covered clamp(r + 0.5 - d) for the distance d of its centre to the
// segment. Four pixels at a time in single precision with SSE2, relative to a start point that
// is first brought near the picture; a small stroke's whole bounds sixteen at a time where the
// processor has AVX-512.

#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "raster/CapsuleShape.h"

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
    // out over its whole bounds at once, where the processor has the lanes for it: blockLeft()
    // .. blockRight() are those columns (at least one), and block() gives rows y0 .. y1 (within firstRow() ..
    // lastRow()) from blockLeft() into cov, which holds kBlockColumns bytes a row and a row
    // more; it returns how many bytes a row takes there (8 for a block at most 8 columns wide).
    // Each pixel gets the cover that row() gives it, to a level (single-precision rounding may
    // fall the other way), and 0 beyond the reach.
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

    // The columns of row y from `from` to `to` into cov[from - xs ..].
    [[gnu::always_inline]] void edge(int y, int xs, int from, int to, uint8_t* cov) const;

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
    bool blocks_;  // the processor works out blocks
};

inline bool CapsuleCoverage::row(int y, int& xs, int& xe, uint8_t* cov) const {
    if (empty_ || !shape_.span(y, width_, xs, xe)) return false;
    int is, ie;
    if (inner_ && shape_.inside(y, width_, innerR_, is, ie) && ie - is >= 4) {
        is = std::max(is, xs);
        ie = std::min(ie, xe);
        edge(y, xs, xs, is - 1, cov);
        std::memset(cov + (is - xs), 255, static_cast<size_t>(ie - is + 1));
        edge(y, xs, ie + 1, xe, cov);
    } else {
        edge(y, xs, xs, xe, cov);
    }
    return true;
}

inline void CapsuleCoverage::edge(int y, int xs, int from, int to, uint8_t* cov) const {
    if (from > to) return;
    const CapsuleShape& c = shape_;
    const double R = c.R;
    const double ax = c.ax;
    const double ry = y + 0.5 - c.ay;
    const double alongY = uy_ * ry;
    const double acrossY = ux_ * ry;
    int x = from;
    const int xe = to;
#ifdef __SSE2__
    // Four pixels at a time in single precision (relative to the start point the values are
    // small), each covered clamp(R - d) as below; a pixel out of reach gets 0.
    if (x <= xe) {
        const __m128 vux = _mm_set1_ps(static_cast<float>(ux_));
        const __m128 vuy = _mm_set1_ps(static_cast<float>(uy_));
        const __m128 vAlongY = _mm_set1_ps(static_cast<float>(alongY));
        const __m128 vAcrossY = _mm_set1_ps(static_cast<float>(acrossY));
        const __m128 vLen = _mm_set1_ps(static_cast<float>(c.len));
        const __m128 vDx = _mm_set1_ps(static_cast<float>(c.dx));
        const __m128 vDy = _mm_set1_ps(static_cast<float>(c.dy));
        const __m128 vRy = _mm_set1_ps(static_cast<float>(ry));
        const __m128 vR = _mm_set1_ps(static_cast<float>(R));
        const __m128 zeroF = _mm_setzero_ps();
        const __m128 scale = _mm_set1_ps(255.0f);
        const __m128 halfF = _mm_set1_ps(0.5f);
        const __m128 steps = _mm_set_ps(3.5f, 2.5f, 1.5f, 0.5f);
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 bodyMask = body_ ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : zeroF;
        // The last group may reach up to three columns past `to` (cov has room for them).
        for (; x <= xe; x += 4) {
            const __m128 rx = _mm_add_ps(_mm_set1_ps(static_cast<float>(x - ax)), steps);
            const __m128 along = _mm_add_ps(_mm_mul_ps(vux, rx), vAlongY);
            const __m128 inBody = _mm_and_ps(
                bodyMask, _mm_and_ps(_mm_cmpge_ps(along, zeroF), _mm_cmple_ps(along, vLen)));
            const __m128 across = _mm_and_ps(absMask, _mm_sub_ps(vAcrossY, _mm_mul_ps(vuy, rx)));
            // Beyond the ends: the distance to the nearer end point (a square root that four
            // pixels within the body go without).
            __m128 d = across;
            if (_mm_movemask_ps(inBody) != 0xF) {
                const __m128 past = _mm_and_ps(bodyMask, _mm_cmpge_ps(along, zeroF));
                const __m128 ex = _mm_sub_ps(rx, _mm_and_ps(past, vDx));
                const __m128 ey = _mm_sub_ps(vRy, _mm_and_ps(past, vDy));
                const __m128 capD =
                    _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
                d = _mm_or_ps(_mm_and_ps(inBody, across), _mm_andnot_ps(inBody, capD));
            }
            __m128 a = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(vR, d), scale), halfF);
            a = _mm_min_ps(_mm_max_ps(a, zeroF), scale);
            const __m128i a32 = _mm_cvttps_epi32(a);  // 0 .. 255 per pixel
            const __m128i a16 = _mm_packs_epi32(a32, a32);
            const int four = _mm_cvtsi128_si32(_mm_packus_epi16(a16, a16));
            std::memcpy(cov + (x - xs), &four, 4);
        }
    }
#endif
    for (; x <= xe; ++x) {
        const double rx = x + 0.5 - ax;
        const double along = ux_ * rx + alongY;
        double d;
        cov[x - xs] = 0;
        if (body_ && along >= 0 && along <= c.len) {
            d = std::fabs(acrossY - uy_ * rx);
        } else {
            const bool before = along < 0 || !body_;
            const double ex = before ? rx : rx - c.dx;
            const double ey = before ? ry : ry - c.dy;
            const double e2 = ex * ex + ey * ey;
            if (e2 >= c.R2) continue;
            d = std::sqrt(e2);
        }
        if (d >= R) continue;
        if (d <= full_) {
            cov[x - xs] = 255;
            continue;
        }
        const double a = (R - d) * 255.0 + 0.5;
        cov[x - xs] = a >= 255 ? 255 : static_cast<uint8_t>(a);
    }
}

}  // namespace ramelo::raster
