#pragma once
// What the coverage of a polyline (PolyCapsuleCoverage.cpp) shares with its kernels of the
// wider instruction sets (PolyCapsuleCoverage_avx2.cpp, ..._avx512.cpp): a piece's values and the cover of a
// group of pixels, written once for every lane type. Only plain values and templates of
// internal linkage, so that a file built for one instruction set takes nothing built for
// another.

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

// A small curve's coverage, all of its bounds at once: the polyline xy[0 .. 2 count) (x, y, x,
// y, ..., at least two points) of half-width r, its bounds' first column x0 and rows y0 .. y1,
// at most 8 columns wide (narrow: 8 bytes a row) or 16; cov is cleared, with a row to spare.
void smallCurveAvx512(const double* xy, int count, double r, int x0, int y0, int y1,
                      bool narrow, uint8_t* cov);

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
                                                       typename L::V across,
                                                       typename L::V eyBefore,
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

}  // namespace

}  // namespace ramelo::raster::poly
