#include "raster/PolyCapsuleCoverage.h"

#include <algorithm>
#include <bit>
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

// A pixel reaches this far from its centre (half its diagonal).
constexpr double kCorner = 0.70710678118654752;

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
    const double R = r + kCorner;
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
    if (lanes == Lanes::Widest && x1_ - x0_ < 16 && level >= SimdLevel::Avx512) {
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

template <class G>
void PolyCapsuleCoverage::pieces(const QPointF* pts, int count, double r) {
    const double R = r + kCorner;
    if (count == 1) {
        piece<G>(pts[0].x(), pts[0].y(), pts[0].x(), pts[0].y(), r, R, R, Direction{1, 0, 0});
        return;
    }
    // How far before its start and past its end a piece is drawn: at the polyline's two ends
    // its whole cap; where two pieces meet, only the wedge on the outside of the bend that lies
    // beyond both pieces' bands (R x the sine of the bend; a bend of a right angle or more, or
    // a piece of no length, the whole cap). Everywhere else the neighbour's band lies nearer.
    auto direction = [&](int i) {
        const double dx = pts[i + 1].x() - pts[i].x(), dy = pts[i + 1].y() - pts[i].y();
        const double len = std::sqrt(dx * dx + dy * dy);
        if (!(len > 0)) return Direction{1, 0, 0};
        const double inv = 1 / len;
        return Direction{dx * inv, dy * inv, len};
    };
    auto jointReach = [R](const Direction& u, const Direction& v) {
        if (!(u.len > 0) || !(v.len > 0)) return R;
        const double dot = u.ux * v.ux + u.uy * v.uy;
        if (dot <= 0) return R;
        return std::min(R, R * std::fabs(u.ux * v.uy - u.uy * v.ux) + 1e-3);
    };
    const int n = count - 1;
    Direction here = direction(0);
    double before = R;
    for (int i = 0; i < n; ++i) {
        const Direction next = i + 1 < n ? direction(i + 1) : Direction{1, 0, 0};
        const double after = i + 1 < n ? jointReach(here, next) : R;
        piece<G>(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), r, before, after, here);
        before = after;
        here = next;
    }
}

// One round-capped piece: across its band a pixel is covered by the band's two edges, beyond
// its ends by the edges of a band as wide about the end point, facing the same way (the two
// outer caps are that close to round). It is drawn from `before` ahead of its start to `after`
// past its end.
template <class G>
void PolyCapsuleCoverage::piece(double ax, double ay, double bx, double by, double r,
                                double before, double after, const Direction& dir) {
    const double R = r + kCorner;
    const double dx = bx - ax, dy = by - ay;
    const double len = dir.len;
    const double ux = dir.ux, uy = dir.uy;
    const SquareShareK share(ux, uy);
    const bool thin = r < share.reach;  // the far edge can cut into a pixel
    // Single precision from here, relative to the piece's start (the values are small).
    const PieceValues k1{share.flat,
                         share.reach,
                         share.invP,
                         share.invTwoPQ,
                         static_cast<float>(ux),
                         static_cast<float>(uy),
                         static_cast<float>(len),
                         static_cast<float>(dx),
                         static_cast<float>(dy),
                         static_cast<float>(r),
                         share.reach - static_cast<float>(r)};
    const PieceLanes<typename G::V> lanes = poly::pieceLanes<G>(k1);
    // A thin stroke's far edge takes from the cover only where it cuts into the pixel; when
    // the stroke is at least a pixel wide, that edge lies beyond the square's flat part.
    const Mode mode = !thin ? Mode::Thick : (r >= 0.5 ? Mode::ThinWide : Mode::Thin);
#ifdef RAMELO_X86_KERNELS
    // A short row waits here for another to go with it (at AVX2 and above).
    uint8_t* heldCov = nullptr;
    int heldXs = 0, heldN = 0;
    float heldRy = 0;
    auto pair = [&](uint8_t* cov, int xs, int n, float ry) {
        poly::pairedRowsAvx2(mode, k1, ax, heldCov, heldXs, heldN, heldRy, cov, xs, n, ry);
        heldCov = nullptr;
    };
#endif
    // The pixels drawn are those whose centres lie in the parallelogram of the points from
    // `before` ahead of the start to `after` past the end along the piece, and less than R
    // across it (a little more either way, for rounding): its rows, and in each row the
    // columns where both its along and its across limits hold.
    constexpr double kSlack = 1e-4;
    const double alongLo = -before - kSlack, alongHi = len + after + kSlack;
    const double acrossR = R + kSlack;
    const double xAlong0 = alongLo * ux, xAlong1 = alongHi * ux;
    const double yAlong0 = alongLo * uy, yAlong1 = alongHi * uy;
    const double xAcross = acrossR * std::fabs(uy), yAcross = acrossR * std::fabs(ux);
    const double cxLo = ax + std::min(xAlong0, xAlong1) - xAcross;
    const double cxHi = ax + std::max(xAlong0, xAlong1) + xAcross;
    const double cyLo = ay + std::min(yAlong0, yAlong1) - yAcross;
    const double cyHi = ay + std::max(yAlong0, yAlong1) + yAcross;
    const int ya = std::max(y0_, iceil(cyLo - 0.5));
    const int yb = std::min(y1_, ifloor(cyHi - 0.5));
    const int boxLeft = std::max(x0_, iceil(cxLo - 0.5));
    const int boxRight = std::min(x1_, ifloor(cxHi - 0.5));
    // In each row the columns' limits (relative to ax) move by a fixed step: along the piece
    // from alongLo to alongHi, and less than R across it; a limit that a nearly axis-parallel
    // piece does not have is left to the box.
    constexpr double kNone = 1e30;
    double aLo = -kNone, aHi = kNone, aStep = 0, cLo = -kNone, cHi = kNone, cStep = 0;
    if (!(len > 0)) {
        aLo = alongLo;  // a piece of no length faces along x
        aHi = alongHi;
    } else if (std::fabs(ux) > 1e-3) {
        const double invDx = 1 / dx, invUx = len * invDx;
        aLo = std::min(alongLo * invUx, alongHi * invUx);
        aHi = std::max(alongLo * invUx, alongHi * invUx);
        aStep = -dy * invDx;
    }
    if (std::fabs(uy) > 1e-3) {
        const double invDy = 1 / dy;
        cHi = acrossR * len * std::fabs(invDy);
        cLo = -cHi;
        cStep = dx * invDy;
    }
    const double boxLo = cxLo - ax, boxHi = cxHi - ax;
    // The rows' columns are worked out a run of rows ahead of drawing them, so that the
    // rows' roundings overlap rather than each waiting for the last row's drawing.
    constexpr int kAhead = 16;
    int starts[kAhead], ends[kAhead];
    for (int y = ya; y <= yb; ++y) {
        const int j = (y - ya) % kAhead;
        if (j == 0) {
            const int n = std::min(kAhead, yb - y + 1);
            for (int i = 0; i < n; ++i) {
                const double rowY = y + i + 0.5 - ay;
                const double rxLo = std::max({boxLo, aLo + rowY * aStep, cLo + rowY * cStep});
                const double rxHi = std::min({boxHi, aHi + rowY * aStep, cHi + rowY * cStep});
                starts[i] = std::max(boxLeft, iceil(ax + rxLo - 0.5));
                ends[i] = std::min(boxRight, ifloor(ax + rxHi - 0.5));
            }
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
    const bool narrow = x1_ - x0_ < 8;
    stride_ = narrow ? 8 : 16;
    clearedAll_ = true;
    const int rows = y1_ - y0_ + 1;
    const size_t bytes = static_cast<size_t>(rows + 1) * stride_;  // a row to spare
    if (cover_.size() < bytes) cover_.resize(bytes);
    std::memset(cover_.data(), 0, bytes);
    // A single point: a piece of no length.
    const QPointF single[2] = {pts[0], pts[0]};
    if (count == 1) {
        pts = single;
        count = 2;
    }
    static_assert(sizeof(QPointF) == 2 * sizeof(double));
    poly::smallCurveAvx512(reinterpret_cast<const double*>(pts), count, r, x0_, y0_, y1_, narrow,
                           cover_.data());
    // Each row's columns: from its first covered pixel to its last.
    spans_.resize(2 * static_cast<size_t>(rows));
    const int width = x1_ - x0_ + 1;
    const uint32_t inBounds = (1u << width) - 1;
    for (int i = 0; i < rows; ++i) {
        const __m128i row =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover_.data() + stride_ * i));
        const uint32_t covered =
            ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(row, _mm_setzero_si128()))) &
            inBounds;
        if (covered == 0) {
            spans_[2 * i] = std::numeric_limits<int>::max();
            spans_[2 * i + 1] = std::numeric_limits<int>::min();
        } else {
            spans_[2 * i] = x0_ + std::countr_zero(covered);
            spans_[2 * i + 1] = x0_ + 31 - std::countl_zero(covered);
        }
    }
}
#endif

bool PolyCapsuleCoverage::has(Lanes lanes) {
    switch (lanes) {
        case Lanes::Rows:
            return true;
        case Lanes::PairedRows:
            return simdLevel() >= SimdLevel::Avx2;
        case Lanes::Widest:
            return simdLevel() >= SimdLevel::Avx512;
    }
    return false;
}

}  // namespace ramelo::raster
