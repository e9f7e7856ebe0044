#include "raster/CapsuleCoverage.h"

#include "raster/Clip.h"
#include "raster/WideLanes.h"

namespace ramelo::raster {

namespace {

#ifdef RAMELO_WIDE_LANES
// GCC 12 reports its own AVX-512 headers' placeholder operands as maybe used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// What a block needs of a stroke, in single precision relative to its start (as edge() has it).
struct BlockStroke {
    double ax, ay, ux, uy;
    float len, dx, dy, R;
    bool body;
};

// A row's values as edge() works them out for it.
__attribute__((target("avx512f,avx512bw,avx512vl"))) inline void rowValues(const BlockStroke& k,
                                                                           int row, __m512& ry,
                                                                           __m512& alongY,
                                                                           __m512& acrossY) {
    const double r = row + 0.5 - k.ay;
    ry = _mm512_set1_ps(static_cast<float>(r));
    alongY = _mm512_set1_ps(static_cast<float>(k.uy * r));
    acrossY = _mm512_set1_ps(static_cast<float>(k.ux * r));
}

// Rows y0 .. y1 of columns x0 .. x0 + 15 (Cols = 16), or two rows at a time of x0 .. x0 + 7
// (Cols = 8), sixteen pixels in one go, each covered clamp(R - d) as edge() covers it.
template <int Cols>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void blockRows(const BlockStroke& k, int x0,
                                                                    int y0, int y1, uint8_t* cov) {
    const __m512 zero = _mm512_setzero_ps(), scale = _mm512_set1_ps(255.0f);
    const __m512 cols = laneColumns<Cols>();
    const __m512 rx = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(x0 - k.ax)), cols);
    const __m512 ux = _mm512_set1_ps(static_cast<float>(k.ux));
    const __m512 uy = _mm512_set1_ps(static_cast<float>(k.uy));
    const __m512 alongX = _mm512_mul_ps(ux, rx), acrossX = _mm512_mul_ps(uy, rx);
    const __m512 len = _mm512_set1_ps(k.len), R = _mm512_set1_ps(k.R);
    const __m512 exPast = _mm512_sub_ps(rx, _mm512_set1_ps(k.dx));
    const __m512 ex2Past = _mm512_mul_ps(exPast, exPast), ex2Before = _mm512_mul_ps(rx, rx);
    const __m512 dy = _mm512_set1_ps(k.dy);
    const __mmask16 body = k.body ? 0xFFFF : 0;
    constexpr int kRowsAtOnce = 16 / Cols;
    for (int y = y0; y <= y1; y += kRowsAtOnce, cov += 16) {
        __m512 ry, alongY, acrossY;
        rowValues(k, y, ry, alongY, acrossY);
        if constexpr (Cols == 8) {
            __m512 ry1, alongY1, acrossY1;
            rowValues(k, y + 1, ry1, alongY1, acrossY1);
            ry = _mm512_mask_blend_ps(0xFF00, ry, ry1);
            alongY = _mm512_mask_blend_ps(0xFF00, alongY, alongY1);
            acrossY = _mm512_mask_blend_ps(0xFF00, acrossY, acrossY1);
        }
        const __m512 along = _mm512_add_ps(alongX, alongY);
        const __mmask16 ahead = body & _mm512_cmp_ps_mask(along, zero, _CMP_GE_OQ);
        const __mmask16 inBody = ahead & _mm512_cmp_ps_mask(along, len, _CMP_LE_OQ);
        const __m512 across = _mm512_abs_ps(_mm512_sub_ps(acrossY, acrossX));
        // Beyond the ends: the distance to the nearer end point.
        const __m512 ey = _mm512_mask_sub_ps(ry, ahead, ry, dy);
        const __m512 ex2 = _mm512_mask_blend_ps(ahead, ex2Before, ex2Past);
        const __m512 capD = _mm512_sqrt_ps(_mm512_add_ps(ex2, _mm512_mul_ps(ey, ey)));
        const __m512 d = _mm512_mask_blend_ps(inBody, capD, across);
        __m512 a = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(R, d), scale), _mm512_set1_ps(0.5f));
        a = _mm512_min_ps(_mm512_max_ps(a, zero), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cov),
                         _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(a)));
    }
}

#pragma GCC diagnostic pop
#endif

}  // namespace

CapsuleShape CapsuleCoverage::clipped(double ax, double ay, double bx, double by, double R,
                                      const QSize& pic, bool& empty) {
    const Box box = pictureBox(pic, R + kClipMargin);
    if (!box.contains(ax, ay) || !box.contains(bx, by)) {
        // Only what can reach the picture is kept; its new ends lie on the bound, farther than
        // the reach from every pixel, so their caps add nothing.
        empty = !clipSegment(ax, ay, bx, by, box);
    }
    return CapsuleShape(ax, ay, bx, by, R);
}

CapsuleCoverage::CapsuleCoverage(double ax, double ay, double bx, double by, double r,
                                 const QSize& pic)
    : shape_(clipped(ax, ay, bx, by, r + 0.5, pic, empty_)), width_(pic.width()) {
    full_ = shape_.R - 1;
    innerR_ = full_ - kInnerMargin;
    inner_ = innerR_ >= 2;
    body_ = shape_.len > 0;
    // Along the segment the distance of a centre is its distance across, linear in x; only
    // beyond the ends is it the distance to the end point.
    ux_ = body_ ? shape_.dx / shape_.len : 0.0;
    uy_ = body_ ? shape_.dy / shape_.len : 0.0;
#ifdef RAMELO_WIDE_LANES
    blocks_ = hasWideLanes() && !empty_;
#else
    blocks_ = false;
#endif
}

int CapsuleCoverage::block(int y0, int y1, uint8_t* cov) const {
#ifdef RAMELO_WIDE_LANES
    const BlockStroke k{shape_.ax,
                        shape_.ay,
                        ux_,
                        uy_,
                        static_cast<float>(shape_.len),
                        static_cast<float>(shape_.dx),
                        static_cast<float>(shape_.dy),
                        static_cast<float>(shape_.R),
                        body_};
    if (blockRight() - blockLeft() < 8) {
        blockRows<8>(k, blockLeft(), y0, y1, cov);
        return 8;
    }
    blockRows<16>(k, blockLeft(), y0, y1, cov);
#else
    (void)y0;
    (void)y1;
    (void)cov;
#endif
    return kBlockColumns;
}

}  // namespace ramelo::raster
