#include "raster/PolyCapsuleCoverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RAMELO_PAIRED_ROWS 1
#endif

#include "raster/Geometry.h"
#include "raster/WideLanes.h"

namespace ramelo::raster {

namespace {

// A pixel reaches this far from its centre (half its diagonal).
constexpr double kCorner = 0.70710678118654752;

// The share of a unit square on the near side of a line at signed distance s from its centre,
// for a line whose normal has the components p >= q >= 0 (p^2 + q^2 = 1): the square's
// projection onto the normal is spread as a trapezoid, flat over |s| <= (p - q) / 2, falling
// off as a parabola to (p + q) / 2.
struct SquareShare {
    float flat, reach, invP, invTwoPQ;

    explicit SquareShare(double ux, double uy) {
        double p = std::fabs(ux), q = std::fabs(uy);
        if (p < q) std::swap(p, q);
        q = std::max(q, 1e-3);  // an axis-parallel line: the ramp alone, nearly
        flat = static_cast<float>((p - q) / 2);
        reach = static_cast<float>((p + q) / 2);
        const double inv = 1 / (2 * p * q);  // one division for both
        invP = static_cast<float>(2 * q * inv);
        invTwoPQ = static_cast<float>(inv);
    }
    float operator()(float s) const {
        const float t = std::clamp(s, -reach, reach);
        if (s > flat) return 1 - (reach - t) * (reach - t) * invTwoPQ;
        if (s < -flat) return (reach + t) * (reach + t) * invTwoPQ;
        return 0.5f + s * invP;
    }
};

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

#ifdef __SSE2__
struct ShareFour {
    __m128 flat, negFlat, reach, negReach, invP, invTwoPQ;
};

// The same four at a time.
inline __m128 shareFour(__m128 s, const ShareFour& k) {
    const __m128 t = _mm_min_ps(_mm_max_ps(s, k.negReach), k.reach);
    const __m128 up = _mm_sub_ps(k.reach, t);
    const __m128 down = _mm_add_ps(k.reach, t);
    const __m128 high = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(up, up), k.invTwoPQ));
    const __m128 low = _mm_mul_ps(_mm_mul_ps(down, down), k.invTwoPQ);
    const __m128 mid = _mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(s, k.invP));
    const __m128 isHigh = _mm_cmpgt_ps(s, k.flat);
    const __m128 isLow = _mm_cmplt_ps(s, k.negFlat);
    const __m128 midOrLow = _mm_or_ps(_mm_and_ps(isLow, low), _mm_andnot_ps(isLow, mid));
    return _mm_or_ps(_mm_and_ps(isHigh, high), _mm_andnot_ps(isHigh, midOrLow));
}

// A piece's values four at a time.
struct Four {
    ShareFour share;
    __m128 ux, uy, len, dx, dy, r;
    __m128 farReach;  // how far the far edge of a stroke at least a pixel wide lies inside reach
};

enum class Mode {
    Thick,     // the far edge never reaches the pixel
    ThinWide,  // it may, in a stroke at least a pixel wide: only its ramp's upper part counts
    Thin,      // it may, in a thinner stroke
};

// Keeps the larger of each of four pixels' cover and `fresh`'s bytes, of which the first n count.
inline void mergeFour(uint8_t* cov, uint32_t fresh, int n) {
    fresh &= 0xFFFFFFFFu >> (8 * (4 - n));
    int old;
    std::memcpy(&old, cov, 4);
    const int merged = _mm_cvtsi128_si32(
        _mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(fresh)), _mm_cvtsi32_si128(old)));
    std::memcpy(cov, &merged, 4);
}

// The row ry (relative to the piece's start) over the columns xs .. xe, four at a time into
// cov (each pixel keeps the larger of its cover and the piece's); returns the column after the
// last group. The last group may reach past xe: its pixels there get a new cover of 0, which
// leaves them as they were (a row's length is a whole number of groups, and the last row has
// three bytes to spare).
template <Mode M>
inline int groups(const Four& k, uint8_t* cov, int xs, int xe, double ax, float ry) {
    const __m128 zero = _mm_setzero_ps(), four = _mm_set1_ps(4.0f);
    const __m128 vry = _mm_set1_ps(ry);
    const __m128 eyBefore = _mm_mul_ps(vry, vry);
    const __m128 eyPast = _mm_mul_ps(_mm_sub_ps(vry, k.dy), _mm_sub_ps(vry, k.dy));
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 rx = _mm_add_ps(_mm_set1_ps(static_cast<float>(xs - ax)),
                           _mm_set_ps(3.5f, 2.5f, 1.5f, 0.5f));
    __m128 along = _mm_add_ps(_mm_mul_ps(k.ux, rx), _mm_mul_ps(k.uy, vry));
    __m128 across = _mm_sub_ps(_mm_mul_ps(k.uy, rx), _mm_mul_ps(k.ux, vry));
    const __m128 alongStep = _mm_mul_ps(k.ux, four), acrossStep = _mm_mul_ps(k.uy, four);
    int x = xs;
    for (; x <= xe; x += 4) {
        const __m128 isBefore = _mm_cmplt_ps(along, zero);
        const __m128 past = _mm_cmpgt_ps(along, k.len);
        const __m128 ex = _mm_sub_ps(rx, _mm_and_ps(past, k.dx));
        const __m128 ey2 = _mm_or_ps(_mm_and_ps(past, eyPast), _mm_andnot_ps(past, eyBefore));
        const __m128 capD = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), ey2));
        const __m128 outside = _mm_or_ps(isBefore, past);
        const __m128 d = _mm_or_ps(_mm_and_ps(outside, capD),
                                   _mm_andnot_ps(outside, _mm_and_ps(absMask, across)));
        __m128 cover = shareFour(_mm_sub_ps(k.r, d), k.share);
        if constexpr (M == Mode::ThinWide) {
            const __m128 up = _mm_max_ps(_mm_sub_ps(k.farReach, d), zero);
            cover = _mm_sub_ps(cover, _mm_mul_ps(_mm_mul_ps(up, up), k.share.invTwoPQ));
        } else if constexpr (M == Mode::Thin) {
            cover = _mm_sub_ps(_mm_add_ps(cover, shareFour(_mm_add_ps(k.r, d), k.share)),
                               _mm_set1_ps(1.0f));
        }
        const __m128i v32 = _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(cover, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
        const __m128i v16 = _mm_packs_epi32(v32, v32);
        mergeFour(cov + x, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v16, v16))),
                  std::min(4, xe - x + 1));
        rx = _mm_add_ps(rx, four);
        along = _mm_add_ps(along, alongStep);
        across = _mm_add_ps(across, acrossStep);
    }
    return x;
}

#endif

#ifdef RAMELO_PAIRED_ROWS
// A piece's values, one each, for the paired rows below.
struct Scalars {
    float flat, reach, invP, invTwoPQ, ux, uy, len, dx, dy, r, farReach;
};

// shareFour() eight at a time.
struct ShareEight {
    __m256 flat, negFlat, reach, negReach, invP, invTwoPQ;
};

__attribute__((target("avx2"))) inline __m256 shareEight(__m256 s, const ShareEight& k) {
    const __m256 t = _mm256_min_ps(_mm256_max_ps(s, k.negReach), k.reach);
    const __m256 up = _mm256_sub_ps(k.reach, t);
    const __m256 down = _mm256_add_ps(k.reach, t);
    const __m256 high =
        _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(_mm256_mul_ps(up, up), k.invTwoPQ));
    const __m256 low = _mm256_mul_ps(_mm256_mul_ps(down, down), k.invTwoPQ);
    const __m256 mid = _mm256_add_ps(_mm256_set1_ps(0.5f), _mm256_mul_ps(s, k.invP));
    const __m256 isHigh = _mm256_cmp_ps(s, k.flat, _CMP_GT_OQ);
    const __m256 isLow = _mm256_cmp_ps(s, k.negFlat, _CMP_LT_OQ);
    const __m256 midOrLow = _mm256_or_ps(_mm256_and_ps(isLow, low), _mm256_andnot_ps(isLow, mid));
    return _mm256_or_ps(_mm256_and_ps(isHigh, high), _mm256_andnot_ps(isHigh, midOrLow));
}

// Two short rows (at most four columns each) at once, eight pixels in one pass of the same
// arithmetic as groups() (the same operations in the same order, so the same bytes): row a's
// columns in the low four lanes, row b's in the high four.
template <Mode M>
__attribute__((target("avx2"))) void pairedRows(const Scalars& k, double ax, uint8_t* covA,
                                                int xsA, int nA, float ryA, uint8_t* covB,
                                                int xsB, int nB, float ryB) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 ux = _mm256_set1_ps(k.ux), uy = _mm256_set1_ps(k.uy);
    const __m256 dy = _mm256_set1_ps(k.dy);
    const __m256 vry = _mm256_setr_m128(_mm_set1_ps(ryA), _mm_set1_ps(ryB));
    const __m256 offsets = _mm256_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f);
    const __m256 rx = _mm256_add_ps(
        _mm256_setr_m128(_mm_set1_ps(static_cast<float>(xsA - ax)),
                         _mm_set1_ps(static_cast<float>(xsB - ax))),
        offsets);
    const __m256 eyBefore = _mm256_mul_ps(vry, vry);
    const __m256 eyPast = _mm256_mul_ps(_mm256_sub_ps(vry, dy), _mm256_sub_ps(vry, dy));
    const __m256 along = _mm256_add_ps(_mm256_mul_ps(ux, rx), _mm256_mul_ps(uy, vry));
    const __m256 across = _mm256_sub_ps(_mm256_mul_ps(uy, rx), _mm256_mul_ps(ux, vry));
    const __m256 len = _mm256_set1_ps(k.len);
    const __m256 isBefore = _mm256_cmp_ps(along, zero, _CMP_LT_OQ);
    const __m256 past = _mm256_cmp_ps(along, len, _CMP_GT_OQ);
    const __m256 ex = _mm256_sub_ps(rx, _mm256_and_ps(past, _mm256_set1_ps(k.dx)));
    const __m256 ey2 =
        _mm256_or_ps(_mm256_and_ps(past, eyPast), _mm256_andnot_ps(past, eyBefore));
    const __m256 capD = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ex, ex), ey2));
    const __m256 outside = _mm256_or_ps(isBefore, past);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 d = _mm256_or_ps(_mm256_and_ps(outside, capD),
                                  _mm256_andnot_ps(outside, _mm256_and_ps(absMask, across)));
    const ShareEight sk{_mm256_set1_ps(k.flat),  _mm256_set1_ps(-k.flat),
                        _mm256_set1_ps(k.reach), _mm256_set1_ps(-k.reach),
                        _mm256_set1_ps(k.invP),  _mm256_set1_ps(k.invTwoPQ)};
    const __m256 r = _mm256_set1_ps(k.r);
    __m256 cover = shareEight(_mm256_sub_ps(r, d), sk);
    if constexpr (M == Mode::ThinWide) {
        const __m256 up = _mm256_max_ps(_mm256_sub_ps(_mm256_set1_ps(k.farReach), d), zero);
        cover = _mm256_sub_ps(cover, _mm256_mul_ps(_mm256_mul_ps(up, up), sk.invTwoPQ));
    } else if constexpr (M == Mode::Thin) {
        cover = _mm256_sub_ps(_mm256_add_ps(cover, shareEight(_mm256_add_ps(r, d), sk)), one);
    }
    const __m256i v32 = _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(cover, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
    const __m256i v16 = _mm256_packs_epi32(v32, v32);
    const __m256i v8 = _mm256_packus_epi16(v16, v16);  // each half's four bytes lead it
    mergeFour(covA + xsA, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v8))),
              nA);
    mergeFour(covB + xsB,
              static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(v8, 1))), nB);
}

bool pairedRowsRun() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool kPairedRows = pairedRowsRun();

// GCC 12 reports its own AVX-512 headers' placeholder operands as maybe used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// shareFour() sixteen at a time.
struct ShareSixteen {
    __m512 flat, negFlat, reach, negReach, invP, invTwoPQ;
};

__attribute__((target("avx512f,avx512bw,avx512vl"))) inline __m512 shareSixteen(
    __m512 s, const ShareSixteen& k) {
    const __m512 t = _mm512_min_ps(_mm512_max_ps(s, k.negReach), k.reach);
    const __m512 up = _mm512_sub_ps(k.reach, t);
    const __m512 down = _mm512_add_ps(k.reach, t);
    const __m512 high =
        _mm512_sub_ps(_mm512_set1_ps(1.0f), _mm512_mul_ps(_mm512_mul_ps(up, up), k.invTwoPQ));
    const __m512 low = _mm512_mul_ps(_mm512_mul_ps(down, down), k.invTwoPQ);
    const __m512 mid = _mm512_add_ps(_mm512_set1_ps(0.5f), _mm512_mul_ps(s, k.invP));
    const __mmask16 isHigh = _mm512_cmp_ps_mask(s, k.flat, _CMP_GT_OQ);
    const __mmask16 isLow = _mm512_cmp_ps_mask(s, k.negFlat, _CMP_LT_OQ);
    return _mm512_mask_blend_ps(isHigh, _mm512_mask_blend_ps(isLow, mid, low), high);
}

// A small curve's pieces, up to this many at a time: each piece's values in single precision
// (those of Scalars, where a piece is drawn from and to along it, where its first column's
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

// Points i0 .. i0 + 7 of pts[0 .. count) (0 past the last), their x and their y.
__attribute__((target("avx512f,avx512bw,avx512vl"))) inline void loadEight(const QPointF* pts,
                                                                           int count, int i0,
                                                                           __m512d& x, __m512d& y) {
    const int have = std::clamp(count - i0, 0, 8);
    const __mmask8 lo = static_cast<__mmask8>((1u << std::min(8, 2 * have)) - 1);
    const __mmask8 hi = static_cast<__mmask8>(have > 4 ? (1u << (2 * have - 8)) - 1 : 0);
    const double* p = reinterpret_cast<const double*>(pts + i0);
    const __m512d a = _mm512_maskz_loadu_pd(lo, p);
    const __m512d b = _mm512_maskz_loadu_pd(hi, p + 8);
    x = _mm512_permutex2var_pd(a, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), b);
    y = _mm512_permutex2var_pd(a, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), b);
}

// The values of the pieces i0 .. i0 + m - 1 (m <= kSmallChunk) of the polyline pts[0 .. count),
// eight pieces at a time, with the same operations in the same order as one piece at a time
// (PolyCapsuleCoverage's constructor and piece()), so the same numbers. `before`: how far
// ahead of its start piece i0 is drawn; returns how far ahead of its start the next is.
__attribute__((target("avx512f,avx512bw,avx512vl"))) double smallSetup(const QPointF* pts,
                                                                       int count, int i0, int m,
                                                                       double r, double before,
                                                                       int x0, int y0, int y1,
                                                                       SmallPieces& out) {
    const int n = count - 1;
    const double R = r + kCorner;
    constexpr double kSlack = 1e-4;
    const __m512d vR = _mm512_set1_pd(R), zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1);
    // Each piece's direction, and that of the piece after it.
    alignas(64) double ux[kSmallChunk + 8], uy[kSmallChunk + 8], len[kSmallChunk + 8];
    for (int j = 0; j <= m; j += 8) {
        __m512d ax, ay, bx, by;
        loadEight(pts, count, i0 + j, ax, ay);
        loadEight(pts, count, i0 + j + 1, bx, by);
        const __m512d dx = _mm512_sub_pd(bx, ax), dy = _mm512_sub_pd(by, ay);
        const __m512d l =
            _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy)));
        // A piece of no length, or one past the last, faces along x.
        const __mmask8 real = _mm512_cmp_pd_mask(l, zero, _CMP_GT_OQ) &
                              static_cast<__mmask8>((1u << std::clamp(n - (i0 + j), 0, 8)) - 1);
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
                              static_cast<__mmask8>((1u << std::clamp(n - 1 - (i0 + j), 0, 8)) - 1);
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
__attribute__((target("avx512f,avx512bw,avx512vl"))) void smallPieces(const SmallPieces& s, int m,
                                                                      float r0, float acrossR,
                                                                      int y0, uint8_t* cov) {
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


#endif

}  // namespace

PolyCapsuleCoverage::PolyCapsuleCoverage(const QPointF* pts, int count, double r, int width,
                                         int top, int bottom, std::vector<uint8_t>& scratch,
                                         std::vector<int>& spans, Lanes lanes)
    : cover_(scratch), spans_(spans), pairs_(lanes != Lanes::Rows && has(Lanes::PairedRows)) {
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
#ifdef RAMELO_PAIRED_ROWS
    if (lanes == Lanes::Widest && x1_ - x0_ < 16 && has(Lanes::Widest)) {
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
    if (count == 1) {
        piece(pts[0].x(), pts[0].y(), pts[0].x(), pts[0].y(), r, R, R, Direction{1, 0, 0});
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
        piece(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), r, before, after, here);
        before = after;
        here = next;
    }
}

// One round-capped piece: across its band a pixel is covered by the band's two edges, beyond
// its ends by the edges of a band as wide about the end point, facing the same way (the two
// outer caps are that close to round). It is drawn from `before` ahead of its start to `after`
// past its end.
void PolyCapsuleCoverage::piece(double ax, double ay, double bx, double by, double r,
                                double before, double after, const Direction& dir) {
    const double R = r + kCorner;
    const double dx = bx - ax, dy = by - ay;
    const double len = dir.len;
    const double ux = dir.ux, uy = dir.uy;
    const SquareShare share(ux, uy);
    const bool thin = r < share.reach;  // the far edge can cut into a pixel
    // Single precision from here, relative to the piece's start (the values are small).
    const float fux = static_cast<float>(ux), fuy = static_cast<float>(uy);
    const float flen = static_cast<float>(len), fdx = static_cast<float>(dx),
                fdy = static_cast<float>(dy), fr = static_cast<float>(r);
#ifdef __SSE2__
    const Four k4{ShareFour{_mm_set1_ps(share.flat), _mm_set1_ps(-share.flat),
                            _mm_set1_ps(share.reach), _mm_set1_ps(-share.reach),
                            _mm_set1_ps(share.invP), _mm_set1_ps(share.invTwoPQ)},
                  _mm_set1_ps(fux), _mm_set1_ps(fuy), _mm_set1_ps(flen), _mm_set1_ps(fdx),
                  _mm_set1_ps(fdy), _mm_set1_ps(fr), _mm_set1_ps(share.reach - fr)};
    // A thin stroke's far edge takes from the cover only where it cuts into the pixel; when
    // the stroke is at least a pixel wide, that edge lies beyond the square's flat part.
    const Mode mode = !thin ? Mode::Thick : (r >= 0.5 ? Mode::ThinWide : Mode::Thin);
#endif
#ifdef RAMELO_PAIRED_ROWS
    const Scalars k1{share.flat, share.reach, share.invP, share.invTwoPQ, fux, fuy, flen, fdx,
                     fdy, fr, share.reach - fr};
    // A short row waits here for another to go with it.
    uint8_t* heldCov = nullptr;
    int heldXs = 0, heldN = 0;
    float heldRy = 0;
    auto pair = [&](uint8_t* cov, int xs, int n, float ry) {
        switch (mode) {
            case Mode::Thick:
                pairedRows<Mode::Thick>(k1, ax, heldCov, heldXs, heldN, heldRy, cov, xs, n, ry);
                break;
            case Mode::ThinWide:
                pairedRows<Mode::ThinWide>(k1, ax, heldCov, heldXs, heldN, heldRy, cov, xs, n,
                                           ry);
                break;
            case Mode::Thin:
                pairedRows<Mode::Thin>(k1, ax, heldCov, heldXs, heldN, heldRy, cov, xs, n, ry);
                break;
        }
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
#ifdef RAMELO_PAIRED_ROWS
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
        int x = xs;
#ifdef __SSE2__
        switch (mode) {
            case Mode::Thick:
                x = groups<Mode::Thick>(k4, cov, xs, xe, ax, ry);
                break;
            case Mode::ThinWide:
                x = groups<Mode::ThinWide>(k4, cov, xs, xe, ax, ry);
                break;
            case Mode::Thin:
                x = groups<Mode::Thin>(k4, cov, xs, xe, ax, ry);
                break;
        }
#endif
        for (; x <= xe; ++x) {
            const float rx = static_cast<float>(x - ax) + 0.5f;
            const float along = fux * rx + fuy * ry;
            float d;
            if (along >= 0 && along <= flen) {
                d = std::fabs(fuy * rx - fux * ry);
            } else {
                const float ex = along < 0 ? rx : rx - fdx;
                const float ey = along < 0 ? ry : ry - fdy;
                d = std::sqrt(ex * ex + ey * ey);
            }
            float a = share(fr - d);
            if (thin) a += share(fr + d) - 1;
            const int v = static_cast<int>(a * 255 + 0.5f);
            if (v > cov[x]) cov[x] = static_cast<uint8_t>(v);
        }
    }
#ifdef RAMELO_PAIRED_ROWS
    if (heldCov) pair(heldCov, heldXs, heldN, heldRy);  // with itself
#endif
}

#ifdef RAMELO_PAIRED_ROWS
void PolyCapsuleCoverage::small(const QPointF* pts, int count, double r) {
    const bool narrow = x1_ - x0_ < 8;
    stride_ = narrow ? 8 : 16;
    clearedAll_ = true;
    const int rows = y1_ - y0_ + 1;
    const size_t bytes = static_cast<size_t>(rows + 1) * stride_;  // a row to spare
    if (cover_.size() < bytes) cover_.resize(bytes);
    std::memset(cover_.data(), 0, bytes);
    const double R = r + kCorner;
    // A single point: a piece of no length.
    const QPointF single[2] = {pts[0], pts[0]};
    if (count == 1) {
        pts = single;
        count = 2;
    }
    const float across = static_cast<float>(R + 1e-4), fr = static_cast<float>(r);
    SmallPieces s;
    double before = R;
    for (int i0 = 0; i0 < count - 1; i0 += kSmallChunk) {
        const int m = std::min(kSmallChunk, count - 1 - i0);
        before = smallSetup(pts, count, i0, m, r, before, x0_, y0_, y1_, s);
        uint8_t* cov = cover_.data();
        if (narrow) {
            if (r < 0.5)
                smallPieces<8, Mode::Thin>(s, m, fr, across, y0_, cov);
            else
                smallPieces<8, Mode::ThinWide>(s, m, fr, across, y0_, cov);
        } else {
            if (r < 0.5)
                smallPieces<16, Mode::Thin>(s, m, fr, across, y0_, cov);
            else
                smallPieces<16, Mode::ThinWide>(s, m, fr, across, y0_, cov);
        }
    }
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
#ifdef RAMELO_PAIRED_ROWS
    switch (lanes) {
        case Lanes::Rows:
            return true;
        case Lanes::PairedRows:
            return kPairedRows;
        case Lanes::Widest:
            return kPairedRows && hasWideLanes();
    }
    return false;
#else
    return lanes == Lanes::Rows;
#endif
}

}  // namespace ramelo::raster
