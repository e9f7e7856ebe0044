// A small curve's coverage over its whole bounds, sixteen pixels in one go, with AVX-512 (this
// file is built with its flags; PolyCapsuleCoverage.cpp calls it only at that level).
#include "raster/PolyCapsuleKernels.h"

#ifdef __AVX512F__
#include <cstddef>

#include "raster/Lanes16_avx512.h"

namespace ramelo::raster::poly {

namespace {

// GCC 12 reports its own AVX-512 headers' placeholder operands as maybe used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// A pixel reaches this far from its centre (half its diagonal).
constexpr double kCorner = 0.70710678118654752;

// std::clamp and std::min are not used here: their copies built with this file's flags could
// be the ones the linker keeps for every other file.
inline int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

using ShareSixteen = ShareLanes<__m512>;

inline __m512 shareSixteen(__m512 s, const ShareSixteen& k) {
    return squareShare<Avx512Lanes>(s, k);
}

// A small curve's pieces, up to this many at a time: each piece's values in single precision
// (those of PieceValues, where a piece is drawn from and to along it, where its first column's
// centre lies from its start) and the rows it may reach.
constexpr int kSmallChunk = 64;
struct SmallPieces {
    alignas(64) float ux[kSmallChunk], uy[kSmallChunk], len[kSmallChunk], dx[kSmallChunk],
        dy[kSmallChunk], flat[kSmallChunk], reach[kSmallChunk], invP[kSmallChunk],
        invTwoPQ[kSmallChunk], farReach[kSmallChunk], alongLo[kSmallChunk], alongHi[kSmallChunk],
        rx0[kSmallChunk];
    alignas(64) double ay[kSmallChunk];
    alignas(64) int ya[kSmallChunk], yb[kSmallChunk];
};

// Points i0 .. i0 + 7 of xy[0 .. 2 count) (x, y, x, y, ...) (0 past the last), their x and their y.
inline void loadEight(const double* xy, int count, int i0, __m512d& x, __m512d& y) {
    const int have = clampInt(count - i0, 0, 8);
    const __mmask8 lo = static_cast<__mmask8>((1u << (have > 4 ? 8 : 2 * have)) - 1);
    const __mmask8 hi = static_cast<__mmask8>(have > 4 ? (1u << (2 * have - 8)) - 1 : 0);
    const double* p = xy + 2 * i0;
    const __m512d a = _mm512_maskz_loadu_pd(lo, p);
    const __m512d b = _mm512_maskz_loadu_pd(hi, p + 8);
    x = _mm512_permutex2var_pd(a, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), b);
    y = _mm512_permutex2var_pd(a, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), b);
}

// The values of the pieces i0 .. i0 + m - 1 (m <= kSmallChunk) of the polyline pts[0 .. count),
// eight pieces at a time, with the same operations in the same order as one piece at a time
// (PolyCapsuleCoverage's constructor and piece()), so the same numbers. `before`: how far
// ahead of its start piece i0 is drawn; returns how far ahead of its start the next is.
double smallSetup(const double* xy, int count, int i0, int m, double r, double before,
                  int x0, int y0, int y1, SmallPieces& out) {
    const int n = count - 1;
    const double R = r + kCorner;
    constexpr double kSlack = 1e-4;
    const __m512d vR = _mm512_set1_pd(R), zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1);
    // Each piece's direction, and that of the piece after it.
    alignas(64) double ux[kSmallChunk + 8], uy[kSmallChunk + 8], len[kSmallChunk + 8];
    for (int j = 0; j <= m; j += 8) {
        __m512d ax, ay, bx, by;
        loadEight(xy, count, i0 + j, ax, ay);
        loadEight(xy, count, i0 + j + 1, bx, by);
        const __m512d dx = _mm512_sub_pd(bx, ax), dy = _mm512_sub_pd(by, ay);
        const __m512d l =
            _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy)));
        // A piece of no length, or one past the last, faces along x.
        const __mmask8 real = _mm512_cmp_pd_mask(l, zero, _CMP_GT_OQ) &
                              static_cast<__mmask8>((1u << clampInt(n - (i0 + j), 0, 8)) - 1);
        const __m512d inv = _mm512_div_pd(one, l);
        _mm512_store_pd(ux + j, _mm512_mask_blend_pd(real, one, _mm512_mul_pd(dx, inv)));
        _mm512_store_pd(uy + j, _mm512_maskz_mov_pd(real, _mm512_mul_pd(dy, inv)));
        _mm512_store_pd(len + j, _mm512_maskz_mov_pd(real, l));
        if (j < m) {
            _mm256_storeu_ps(out.dx + j, _mm512_cvtpd_ps(dx));
            _mm256_storeu_ps(out.dy + j, _mm512_cvtpd_ps(dy));
            _mm512_store_pd(out.ay + j, ay);
            _mm256_storeu_ps(out.rx0 + j, _mm512_cvtpd_ps(_mm512_sub_pd(_mm512_set1_pd(x0), ax)));
        }
    }
    // Where two pieces meet, each is drawn past the joint only by the wedge on the outside of
    // the bend; at the polyline's ends, by the whole cap.
    // after[j]: how far past its end piece i0 + j is drawn; ahead[j]: how far ahead of its start.
    alignas(64) double after[kSmallChunk + 8];
    double ahead[kSmallChunk + 8];
    ahead[0] = before;
    for (int j = 0; j < m; j += 8) {
        const __m512d ux0 = _mm512_load_pd(ux + j), uy0 = _mm512_load_pd(uy + j);
        const __m512d ux1 = _mm512_loadu_pd(ux + j + 1), uy1 = _mm512_loadu_pd(uy + j + 1);
        const __m512d l0 = _mm512_load_pd(len + j), l1 = _mm512_loadu_pd(len + j + 1);
        const __m512d dot = _mm512_add_pd(_mm512_mul_pd(ux0, ux1), _mm512_mul_pd(uy0, uy1));
        const __m512d cross = _mm512_sub_pd(_mm512_mul_pd(ux0, uy1), _mm512_mul_pd(uy0, ux1));
        const __m512d wedge = _mm512_min_pd(
            _mm512_add_pd(_mm512_mul_pd(vR, _mm512_abs_pd(cross)), _mm512_set1_pd(1e-3)), vR);
        const __mmask8 bent = _mm512_cmp_pd_mask(l0, zero, _CMP_GT_OQ) &
                              _mm512_cmp_pd_mask(l1, zero, _CMP_GT_OQ) &
                              _mm512_cmp_pd_mask(dot, zero, _CMP_NLE_UQ) &
                              static_cast<__mmask8>((1u << clampInt(n - 1 - (i0 + j), 0, 8)) - 1);
        const __m512d a = _mm512_mask_blend_pd(bent, vR, wedge);
        _mm512_store_pd(after + j, a);
        _mm512_storeu_pd(ahead + j + 1, a);
    }
    const __m512d slack = _mm512_set1_pd(kSlack), half = _mm512_set1_pd(0.5);
    const __m512d acrossR = _mm512_add_pd(vR, slack);
    const __m256 fr = _mm256_set1_ps(static_cast<float>(r));
    for (int j = 0; j < m; j += 8) {
        const __m512d vux = _mm512_load_pd(ux + j), vuy = _mm512_load_pd(uy + j);
        const __m512d l = _mm512_load_pd(len + j);
        const __m512d aft = _mm512_load_pd(after + j);
        const __m512d bef = _mm512_loadu_pd(ahead + j);
        // The share of a pixel's square across each piece's band.
        const __m512d ax = _mm512_abs_pd(vux), ay = _mm512_abs_pd(vuy);
        const __m512d p = _mm512_max_pd(ax, ay);
        const __m512d q = _mm512_max_pd(_mm512_min_pd(ax, ay), _mm512_set1_pd(1e-3));
        const __m512d inv =
            _mm512_div_pd(one, _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(2), p), q));
        const __m256 reach = _mm512_cvtpd_ps(_mm512_div_pd(_mm512_add_pd(p, q), _mm512_set1_pd(2)));
        _mm256_storeu_ps(out.flat + j,
                         _mm512_cvtpd_ps(_mm512_div_pd(_mm512_sub_pd(p, q), _mm512_set1_pd(2))));
        _mm256_storeu_ps(out.reach + j, reach);
        _mm256_storeu_ps(out.invP + j,
                         _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(2), q), inv)));
        _mm256_storeu_ps(out.invTwoPQ + j, _mm512_cvtpd_ps(inv));
        _mm256_storeu_ps(out.farReach + j, _mm256_sub_ps(reach, fr));
        _mm256_storeu_ps(out.ux + j, _mm512_cvtpd_ps(vux));
        _mm256_storeu_ps(out.uy + j, _mm512_cvtpd_ps(vuy));
        _mm256_storeu_ps(out.len + j, _mm512_cvtpd_ps(l));
        // Along each piece, from `before` ahead of its start to `after` past its end; its rows.
        const __m512d lo = _mm512_sub_pd(_mm512_sub_pd(zero, bef), slack);
        const __m512d hi = _mm512_add_pd(_mm512_add_pd(l, aft), slack);
        _mm256_storeu_ps(out.alongLo + j, _mm512_cvtpd_ps(lo));
        _mm256_storeu_ps(out.alongHi + j, _mm512_cvtpd_ps(hi));
        const __m512d y0a = _mm512_mul_pd(lo, vuy), y1a = _mm512_mul_pd(hi, vuy);
        const __m512d yAcross = _mm512_mul_pd(acrossR, ax);
        const __m512d py = _mm512_load_pd(out.ay + j);
        const __m512d cyLo = _mm512_sub_pd(_mm512_add_pd(py, _mm512_min_pd(y1a, y0a)), yAcross);
        const __m512d cyHi = _mm512_add_pd(_mm512_add_pd(py, _mm512_max_pd(y1a, y0a)), yAcross);
        const __m256i ya = _mm512_cvt_roundpd_epi32(_mm512_sub_pd(cyLo, half),
                                                    _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        const __m256i yb = _mm512_cvt_roundpd_epi32(_mm512_sub_pd(cyHi, half),
                                                    _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.ya + j),
                           _mm256_max_epi32(ya, _mm256_set1_epi32(y0)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.yb + j),
                           _mm256_min_epi32(yb, _mm256_set1_epi32(y1)));
    }
    return after[m - 1];
}

// A small curve's pieces: every row of each piece's rows over all the bounds' columns at once
// (sixteen lanes: two rows of eight columns, or one of sixteen), each pixel taken where its
// centre lies in the piece's parallelogram (from its drawing's start to its end along it, at
// most R across), without working out any row's columns. cov: the coverage of the bounds'
// first row y0, Cols bytes a row (with a row to spare after the last).
template <int Cols, Mode M>
void smallPieces(const SmallPieces& s, int m, float r0, float acrossR, int y0,
                 uint8_t* cov) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    const __m512 cols = laneColumns<Cols>();
    constexpr int kRowsAtOnce = 16 / Cols;
    const __m512 acrossLim = _mm512_set1_ps(acrossR), r = _mm512_set1_ps(r0);
    for (int j = 0; j < m; ++j) {
        const int ya = s.ya[j], rows = s.yb[j] - ya + 1;
        const double ay = s.ay[j];
        const __m512 ux = _mm512_set1_ps(s.ux[j]), uy = _mm512_set1_ps(s.uy[j]);
        const __m512 dy = _mm512_set1_ps(s.dy[j]), len = _mm512_set1_ps(s.len[j]);
        const __m512 rx = _mm512_add_ps(_mm512_set1_ps(s.rx0[j]), cols);
        const __m512 alongX = _mm512_mul_ps(ux, rx), acrossX = _mm512_mul_ps(uy, rx);
        const __m512 ex = _mm512_sub_ps(rx, _mm512_set1_ps(s.dx[j]));
        const __m512 ex2Past = _mm512_mul_ps(ex, ex), ex2Before = _mm512_mul_ps(rx, rx);
        const __m512 lo = _mm512_set1_ps(s.alongLo[j]), hi = _mm512_set1_ps(s.alongHi[j]);
        const ShareSixteen sk{_mm512_set1_ps(s.flat[j]),  _mm512_set1_ps(-s.flat[j]),
                              _mm512_set1_ps(s.reach[j]), _mm512_set1_ps(-s.reach[j]),
                              _mm512_set1_ps(s.invP[j]),  _mm512_set1_ps(s.invTwoPQ[j])};
        const __m512 farReach = _mm512_set1_ps(s.farReach[j]);
        uint8_t* at = cov + static_cast<ptrdiff_t>(ya - y0) * Cols;
        for (int i = 0; i < rows; i += kRowsAtOnce, at += 16) {
            // Each row's place as the rows of any band have it.
            const __m512 vry =
                Cols == 8 ? _mm512_mask_blend_ps(
                                0xFF00, _mm512_set1_ps(static_cast<float>(ya + i + 0.5 - ay)),
                                _mm512_set1_ps(static_cast<float>(ya + i + 1.5 - ay)))
                          : _mm512_set1_ps(static_cast<float>(ya + i + 0.5 - ay));
            const __m512 along = _mm512_add_ps(alongX, _mm512_mul_ps(uy, vry));
            const __m512 across = _mm512_sub_ps(acrossX, _mm512_mul_ps(ux, vry));
            const __m512 absAcross = _mm512_abs_ps(across);
            const __mmask16 inside = _mm512_cmp_ps_mask(along, lo, _CMP_GE_OQ) &
                                     _mm512_cmp_ps_mask(along, hi, _CMP_LE_OQ) &
                                     _mm512_cmp_ps_mask(absAcross, acrossLim, _CMP_LE_OQ);
            if (inside == 0) continue;
            const __mmask16 isBefore = _mm512_cmp_ps_mask(along, zero, _CMP_LT_OQ);
            const __mmask16 past = _mm512_cmp_ps_mask(along, len, _CMP_GT_OQ);
            const __m512 eyPast = _mm512_sub_ps(vry, dy);
            const __m512 ey2 =
                _mm512_mask_blend_ps(past, _mm512_mul_ps(vry, vry), _mm512_mul_ps(eyPast, eyPast));
            const __m512 ex2 = _mm512_mask_blend_ps(past, ex2Before, ex2Past);
            const __m512 capD = _mm512_sqrt_ps(_mm512_add_ps(ex2, ey2));
            const __m512 d = _mm512_mask_blend_ps(isBefore | past, absAcross, capD);
            __m512 cover = shareSixteen(_mm512_sub_ps(r, d), sk);
            if constexpr (M == Mode::Thin) {
                cover =
                    _mm512_sub_ps(_mm512_add_ps(cover, shareSixteen(_mm512_add_ps(r, d), sk)), one);
            } else {
                const __m512 up = _mm512_max_ps(_mm512_sub_ps(farReach, d), zero);
                cover = _mm512_sub_ps(cover, _mm512_mul_ps(_mm512_mul_ps(up, up), sk.invTwoPQ));
            }
            const __m512i v32 = _mm512_max_epi32(
                _mm512_maskz_cvttps_epi32(
                    inside, _mm512_add_ps(_mm512_mul_ps(cover, _mm512_set1_ps(255.0f)),
                                          _mm512_set1_ps(0.5f))),
                _mm512_setzero_si512());
            const __m128i v8 = _mm512_cvtusepi32_epi8(v32);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_max_epu8(old, v8));
        }
    }
}

#pragma GCC diagnostic pop

}  // namespace

void smallCurveAvx512(const double* xy, int count, double r, int x0, int y0, int y1,
                      bool narrow, uint8_t* cov) {
    const double R = r + kCorner;
    const float across = static_cast<float>(R + 1e-4), fr = static_cast<float>(r);
    SmallPieces s;
    double before = R;
    for (int i0 = 0; i0 < count - 1; i0 += kSmallChunk) {
        const int m = count - 1 - i0 < kSmallChunk ? count - 1 - i0 : kSmallChunk;
        before = smallSetup(xy, count, i0, m, r, before, x0, y0, y1, s);
        if (narrow) {
            if (r < 0.5)
                smallPieces<8, Mode::Thin>(s, m, fr, across, y0, cov);
            else
                smallPieces<8, Mode::ThinWide>(s, m, fr, across, y0, cov);
        } else {
            if (r < 0.5)
                smallPieces<16, Mode::Thin>(s, m, fr, across, y0, cov);
            else
                smallPieces<16, Mode::ThinWide>(s, m, fr, across, y0, cov);
        }
    }
}

#pragma GCC diagnostic pop

}  // namespace ramelo::raster::poly
#endif
