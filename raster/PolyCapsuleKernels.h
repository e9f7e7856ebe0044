#pragma once
// What the coverage of a polyline (PolyCapsuleCoverage.cpp) shares with its kernels of the
// wider instruction sets (PolyCapsuleCoverage_avx2.cpp): the pieces, where each
// piece and each of its rows lie, and the cover of a group of pixels, written once for every
// lane type, so that every level gives the same bytes. Only plain values and functions and
// templates of internal linkage, so that a file built for one instruction set takes nothing
// built for another.

#include <cstdint>

#include "raster/SquareShare.h"

namespace ramelo::raster::poly {

enum class Mode {
    Thick,     // the far edge never reaches the pixel
    ThinWide,  // it may, in a stroke at least a pixel wide: only its ramp's upper part counts
    Thin,      // it may, in a thinner stroke
};

// A piece's values in single precision, relative to its start.
struct PieceValues {
    float flat, reach, invP, invTwoPQ, ux, uy, len, dx, dy, r;
    float farReach;  // how far the far edge of a stroke at least a pixel wide lies inside reach
};

// Two short rows (at most four columns each) of one piece at once, eight pixels in one go:
// the same bytes as one row at a time.
void pairedRowsAvx2(Mode mode, const PieceValues& k, double ax, uint8_t* covA, int xsA, int nA,
                    float ryA, uint8_t* covB, int xsB, int nB, float ryB);

// A small curve's coverage, all of its pieces in one go: the polyline xy[0 .. 2 count) (x, y,
// x, y, ...) of half-width r over the bounds' columns x0 .. x1 and rows y0 .. y1, into cov
// (the bounds' coverage, cleared, `stride` bytes a row, with a row to spare) and spans (each
// row's reached columns, set to none). The same bytes and columns as one row at a time.
void smallCurveAvx2(const double* xy, int count, double r, int x0, int x1, int y0, int y1,
                    int stride, uint8_t* cov, int* spans);

namespace {

// The same values over the lanes of a lane type (see SquareShare.h).
template <class V>
struct PieceLanes {
    ShareLanes<V> share;
    V ux, uy, len, dx, dy, r, farReach;
};

template <class L>
[[gnu::always_inline]] inline PieceLanes<typename L::V> pieceLanes(const PieceValues& k) {
    return {shareLanes<L>(k.flat, k.reach, k.invP, k.invTwoPQ),
            L::set1(k.ux),
            L::set1(k.uy),
            L::set1(k.len),
            L::set1(k.dx),
            L::set1(k.dy),
            L::set1(k.r),
            L::set1(k.farReach)};
}

// The piece's cover of the lanes' pixels, at rx (column centres) and ry (rows, as eyBefore =
// ry^2 and eyPast = (ry - dy)^2), `along` and `across` its axes: within the piece's band the
// shares of the band's two edges, beyond its ends those of a band as wide about the end point.
template <class L, Mode M>
[[gnu::always_inline]] inline typename L::V pieceCover(typename L::V rx, typename L::V along,
                                                       typename L::V across, typename L::V eyBefore,
                                                       typename L::V eyPast,
                                                       const PieceLanes<typename L::V>& k) {
    using V = typename L::V;
    const V zero = L::set1(0.0f);
    const auto isBefore = L::less(along, zero);
    const auto past = L::greater(along, k.len);
    const V ex = L::sub(rx, L::select(past, k.dx, zero));
    const V ey2 = L::select(past, eyPast, eyBefore);
    const V capD = L::sqrt(L::add(L::mul(ex, ex), ey2));
    const V d = L::select(L::either(isBefore, past), capD, L::abs(across));
    V cover = squareShare<L>(L::sub(k.r, d), k.share);
    if constexpr (M == Mode::ThinWide) {
        const V up = L::max(L::sub(k.farReach, d), zero);
        cover = L::sub(cover, L::mul(L::mul(up, up), k.share.invTwoPQ));
    } else if constexpr (M == Mode::Thin) {
        cover = L::sub(L::add(cover, squareShare<L>(L::add(k.r, d), k.share)), L::set1(1.0f));
    }
    return cover;
}

// What follows is plain C++ on doubles and ints, written without library calls (a copy of a
// library function built for a wider instruction set could be the one every file gets): a
// piece's place and the columns of each of its rows, the same numbers in every file.

// A pixel reaches this far from its centre (half its diagonal).
constexpr double kCorner = 0.70710678118654752;

inline int minOf(int a, int b) {
    return b < a ? b : a;
}
inline int maxOf(int a, int b) {
    return a < b ? b : a;
}
inline double minOf(double a, double b) {
    return b < a ? b : a;
}
inline double maxOf(double a, double b) {
    return a < b ? b : a;
}
inline int floorOf(double v) {
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}
inline int ceilOf(double v) {
    const int i = static_cast<int>(v);
    return i + (v > i ? 1 : 0);
}

// A piece's direction as a unit vector and its length; (1, 0) for a piece of no length.
struct Direction {
    double ux, uy, len;
};

// Calls f(ax, ay, bx, by, before, after, direction) for each piece of the polyline
// xy[0 .. 2 count) of half-width r, with how far before its start and past its end it is
// drawn: at the polyline's two ends its whole cap; where two pieces meet, only the wedge on
// the outside of the bend that lies beyond both pieces' bands (R x the sine of the bend; a
// bend of a right angle or more, or a piece of no length, the whole cap). Everywhere else the
// neighbour's band lies nearer. A single point is a piece of no length.
template <class F>
[[gnu::always_inline]] inline void forEachPiece(const double* xy, int count, double r, F&& f) {
    const double R = r + kCorner;
    if (count == 1) {
        f(xy[0], xy[1], xy[0], xy[1], R, R, Direction{1, 0, 0});
        return;
    }
    auto direction = [xy](int i) {
        const double dx = xy[2 * i + 2] - xy[2 * i], dy = xy[2 * i + 3] - xy[2 * i + 1];
        const double len = __builtin_sqrt(dx * dx + dy * dy);
        if (!(len > 0)) return Direction{1, 0, 0};
        const double inv = 1 / len;
        return Direction{dx * inv, dy * inv, len};
    };
    auto jointReach = [R](const Direction& u, const Direction& v) {
        if (!(u.len > 0) || !(v.len > 0)) return R;
        const double dot = u.ux * v.ux + u.uy * v.uy;
        if (dot <= 0) return R;
        return minOf(R, R * __builtin_fabs(u.ux * v.uy - u.uy * v.ux) + 1e-3);
    };
    const int n = count - 1;
    Direction here = direction(0);
    double before = R;
    for (int i = 0; i < n; ++i) {
        const Direction next = i + 1 < n ? direction(i + 1) : Direction{1, 0, 0};
        const double after = i + 1 < n ? jointReach(here, next) : R;
        f(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], before, after, here);
        before = after;
        here = next;
    }
}

// One round-capped piece from (ax, ay) to (bx, by), drawn from `before` ahead of its start to
// `after` past its end, over the columns x0 .. x1 and rows y0 .. y1. Its pixels are those whose
// centres lie in the parallelogram of the points from `before` ahead of the start to `after`
// past the end along the piece, and less than R across it (a little more either way, for
// rounding): its rows, and in each row the columns where both its along and its across limits
// hold (rowColumns).
struct PiecePlace {
    PieceValues k;  // the cover's values, in single precision relative to the start
    Mode mode;
    double ax, ay;
    int ya, yb;             // its rows
    int boxLeft, boxRight;  // the columns of the parallelogram's box
    double boxLo, boxHi;    // the box's edges relative to ax
    // A row's column limits relative to ax move by a fixed step from row to row: along the
    // piece and across it; a limit that a nearly axis-parallel piece does not have is left to
    // the box.
    double aLo, aHi, aStep, cLo, cHi, cStep;
};

inline PiecePlace placePiece(double ax, double ay, double bx, double by, double r, double before,
                             double after, const Direction& dir, int x0, int x1, int y0, int y1) {
    PiecePlace p;
    const double R = r + kCorner;
    const double dx = bx - ax, dy = by - ay;
    const double len = dir.len;
    const double ux = dir.ux, uy = dir.uy;
    const SquareShareK share(ux, uy);
    const bool thin = r < share.reach;  // the far edge can cut into a pixel
    p.k = PieceValues{share.flat,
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
    // A thin stroke's far edge takes from the cover only where it cuts into the pixel; when
    // the stroke is at least a pixel wide, that edge lies beyond the square's flat part.
    p.mode = !thin ? Mode::Thick : (r >= 0.5 ? Mode::ThinWide : Mode::Thin);
    p.ax = ax;
    p.ay = ay;
    constexpr double kSlack = 1e-4;
    const double alongLo = -before - kSlack, alongHi = len + after + kSlack;
    const double acrossR = R + kSlack;
    const double xAlong0 = alongLo * ux, xAlong1 = alongHi * ux;
    const double yAlong0 = alongLo * uy, yAlong1 = alongHi * uy;
    const double xAcross = acrossR * __builtin_fabs(uy), yAcross = acrossR * __builtin_fabs(ux);
    const double cxLo = ax + minOf(xAlong0, xAlong1) - xAcross;
    const double cxHi = ax + maxOf(xAlong0, xAlong1) + xAcross;
    const double cyLo = ay + minOf(yAlong0, yAlong1) - yAcross;
    const double cyHi = ay + maxOf(yAlong0, yAlong1) + yAcross;
    p.ya = maxOf(y0, ceilOf(cyLo - 0.5));
    p.yb = minOf(y1, floorOf(cyHi - 0.5));
    p.boxLeft = maxOf(x0, ceilOf(cxLo - 0.5));
    p.boxRight = minOf(x1, floorOf(cxHi - 0.5));
    constexpr double kNone = 1e30;
    p.aLo = -kNone;
    p.aHi = kNone;
    p.aStep = 0;
    p.cLo = -kNone;
    p.cHi = kNone;
    p.cStep = 0;
    if (!(len > 0)) {
        p.aLo = alongLo;  // a piece of no length faces along x
        p.aHi = alongHi;
    } else if (__builtin_fabs(ux) > 1e-3) {
        const double invDx = 1 / dx, invUx = len * invDx;
        p.aLo = minOf(alongLo * invUx, alongHi * invUx);
        p.aHi = maxOf(alongLo * invUx, alongHi * invUx);
        p.aStep = -dy * invDx;
    }
    if (__builtin_fabs(uy) > 1e-3) {
        const double invDy = 1 / dy;
        p.cHi = acrossR * len * __builtin_fabs(invDy);
        p.cLo = -p.cHi;
        p.cStep = dx * invDy;
    }
    p.boxLo = cxLo - ax;
    p.boxHi = cxHi - ax;
    return p;
}

// The columns xs .. xe of row y that the piece reaches (none when xs > xe).
[[gnu::always_inline]] inline void rowColumns(const PiecePlace& p, int y, int& xs, int& xe) {
    const double rowY = y + 0.5 - p.ay;
    const double rxLo = maxOf(maxOf(p.boxLo, p.aLo + rowY * p.aStep), p.cLo + rowY * p.cStep);
    const double rxHi = minOf(minOf(p.boxHi, p.aHi + rowY * p.aStep), p.cHi + rowY * p.cStep);
    xs = maxOf(p.boxLeft, ceilOf(p.ax + rxLo - 0.5));
    xe = minOf(p.boxRight, floorOf(p.ax + rxHi - 0.5));
}

// A run of up to kSmallRun rows of one piece of a small curve, as the rows of four have them:
// each row's reached columns xs .. xe (relative to the bounds' first column; none when
// xs > xe), its first column's centre rx and its place ry relative to the piece's start, in
// single precision (with three more places of 0 after the last row, to read four at once).
constexpr int kSmallRun = 16;
struct SmallRun {
    int first, count;  // the first row (relative to the bounds' first row) and how many
    int widest;        // the most columns a row reaches
    int xs[kSmallRun], xe[kSmallRun];
    float rx[kSmallRun + 3], ry[kSmallRun + 3];
};

template <class K>
inline void smallRuns(const PiecePlace& p, int x0, int y0, int* spans, int stride, uint8_t* cov) {
    const PieceLanes<typename K::V> k = pieceLanes<K>(p.k);
    SmallRun run;
    for (int y = p.ya; y <= p.yb; y += kSmallRun) {
        run.first = y - y0;
        run.count = minOf(kSmallRun, p.yb - y + 1);
        run.widest = 0;
        // First the rows' columns alone (a loop the compiler can work out several rows at a
        // time), then what they reach.
        for (int i = 0; i < run.count; ++i) {
            int xs, xe;
            rowColumns(p, y + i, xs, xe);
            run.xs[i] = xs;
            run.xe[i] = xe;
            run.rx[i] = static_cast<float>(xs - p.ax);
            run.ry[i] = static_cast<float>(y + i + 0.5 - p.ay);
        }
        for (int i = 0; i < run.count; ++i) {
            const int xs = run.xs[i], xe = run.xe[i];
            run.widest = maxOf(run.widest, xe - xs + 1);
            run.xs[i] = xs - x0;
            run.xe[i] = xe - x0;
            if (xs <= xe) {
                int* span = spans + 2 * (y + i - y0);
                span[0] = minOf(span[0], xs);
                span[1] = maxOf(span[1], xe);
            }
        }
        for (int i = run.count; i < run.count + 3; ++i) run.rx[i] = run.ry[i] = 0;
        switch (p.mode) {
            case Mode::Thick:
                K::template rows<Mode::Thick>(k, run, cov, stride);
                break;
            case Mode::ThinWide:
                K::template rows<Mode::ThinWide>(k, run, cov, stride);
                break;
            case Mode::Thin:
                K::template rows<Mode::Thin>(k, run, cov, stride);
                break;
        }
    }
}

// A small curve's coverage (see smallCurveAvx2): the pieces are placed a batch at a time (so
// that one piece's divisions and roots overlap the next one's), then each piece's rows a run at
// a time handed to K::rows<M>(k, run, cov, stride), which works out the run's pixels as the
// rows of four do (the same operations in the same order, so the same bytes), in the lanes of K.
template <class K>
inline void smallCurve(const double* xy, int count, double r, int x0, int x1, int y0, int y1,
                       int stride, uint8_t* cov, int* spans) {
    constexpr int kBatch = 8;
    PiecePlace placed[kBatch];
    int n = 0;
    forEachPiece(xy, count, r,
                 [&](double ax, double ay, double bx, double by, double before, double after,
                     const Direction& dir) {
                     placed[n++] =
                         placePiece(ax, ay, bx, by, r, before, after, dir, x0, x1, y0, y1);
                     if (n < kBatch) return;
                     for (int i = 0; i < n; ++i)
                         smallRuns<K>(placed[i], x0, y0, spans, stride, cov);
                     n = 0;
                 });
    for (int i = 0; i < n; ++i) smallRuns<K>(placed[i], x0, y0, spans, stride, cov);
}

}  // namespace

}  // namespace ramelo::raster::poly
