#pragma once
// Four single-precision lanes for the coverage kernels that are written once for every lane
// type (SquareShare.h, PolyCapsuleKernels.h): in plain C++ (the scalar level) and with SSE2.
// The plain lanes do each operation as the SSE2 instruction does it (min and max keep the
// second operand where the first is not a number, a conversion out of range gives INT_MIN, the
// packing saturates), so both give the same bytes.

#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ramelo::raster {

namespace {

struct Plain4 {
    struct V {
        float v[4];
    };
    struct M {
        bool m[4];
    };
    template <class F>
    [[gnu::always_inline]] static V each(F f) {
        return {{f(0), f(1), f(2), f(3)}};
    }
    template <class F>
    [[gnu::always_inline]] static M test(F f) {
        return {{f(0), f(1), f(2), f(3)}};
    }
    static V set1(float a) { return {{a, a, a, a}}; }
    // The lanes' column centres from the first column: 0.5, 1.5, 2.5, 3.5.
    static V steps() { return {{0.5f, 1.5f, 2.5f, 3.5f}}; }
    static V add(V a, V b) {
        return each([&](int i) { return a.v[i] + b.v[i]; });
    }
    static V sub(V a, V b) {
        return each([&](int i) { return a.v[i] - b.v[i]; });
    }
    static V mul(V a, V b) {
        return each([&](int i) { return a.v[i] * b.v[i]; });
    }
    static V min(V a, V b) {
        return each([&](int i) { return a.v[i] < b.v[i] ? a.v[i] : b.v[i]; });
    }
    static V max(V a, V b) {
        return each([&](int i) { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; });
    }
    static V sqrt(V a) {
        return each([&](int i) { return std::sqrt(a.v[i]); });
    }
    static V abs(V a) {
        return each([&](int i) { return std::fabs(a.v[i]); });
    }
    static M greater(V a, V b) {
        return test([&](int i) { return a.v[i] > b.v[i]; });
    }
    static M less(V a, V b) {
        return test([&](int i) { return a.v[i] < b.v[i]; });
    }
    static M greaterEq(V a, V b) {
        return test([&](int i) { return a.v[i] >= b.v[i]; });
    }
    static M lessEq(V a, V b) {
        return test([&](int i) { return a.v[i] <= b.v[i]; });
    }
    static M either(M a, M b) {
        return test([&](int i) { return a.m[i] || b.m[i]; });
    }
    static M both(M a, M b) {
        return test([&](int i) { return a.m[i] && b.m[i]; });
    }
    static M maskOf(bool b) { return {{b, b, b, b}}; }
    static bool all(M a) { return a.m[0] && a.m[1] && a.m[2] && a.m[3]; }
    static V select(M m, V yes, V no) {
        return each([&](int i) { return m.m[i] ? yes.v[i] : no.v[i]; });
    }
    // Keeps the larger of each of four pixels' cover and `fresh`'s bytes, of which the first n
    // count (1 <= n <= 4).
    static void merge(uint8_t* cov, uint32_t fresh, int n) {
        fresh &= 0xFFFFFFFFu >> (8 * (4 - n));
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = static_cast<uint8_t>(fresh >> (8 * i));
            if (b > cov[i]) cov[i] = b;
        }
    }
    // Each lane truncated to an integer and held to 0 .. 255, lane i in byte i.
    static uint32_t bytes(V a) {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i) {
            const float f = a.v[i];
            const int t =
                f >= -2147483648.0f && f < 2147483648.0f ? static_cast<int>(f) : INT32_MIN;
            out |= static_cast<uint32_t>(t < 0 ? 0 : (t > 255 ? 255 : t)) << (8 * i);
        }
        return out;
    }
};

#ifdef __SSE2__
struct Sse2Lanes {
    using V = __m128;
    using M = __m128;
    static V set1(float a) { return _mm_set1_ps(a); }
    static V steps() { return _mm_set_ps(3.5f, 2.5f, 1.5f, 0.5f); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V sqrt(V a) { return _mm_sqrt_ps(a); }
    static V abs(V a) { return _mm_and_ps(_mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), a); }
    static M greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static M less(V a, V b) { return _mm_cmplt_ps(a, b); }
    static M greaterEq(V a, V b) { return _mm_cmpge_ps(a, b); }
    static M lessEq(V a, V b) { return _mm_cmple_ps(a, b); }
    static M either(M a, M b) { return _mm_or_ps(a, b); }
    static M both(M a, M b) { return _mm_and_ps(a, b); }
    static M maskOf(bool b) { return b ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps(); }
    static bool all(M a) { return _mm_movemask_ps(a) == 0xF; }
    static V select(M m, V yes, V no) {
        return _mm_or_ps(_mm_and_ps(m, yes), _mm_andnot_ps(m, no));
    }
    static void merge(uint8_t* cov, uint32_t fresh, int n) {
        fresh &= 0xFFFFFFFFu >> (8 * (4 - n));
        int old;
        std::memcpy(&old, cov, 4);
        const int merged = _mm_cvtsi128_si32(
            _mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(fresh)), _mm_cvtsi32_si128(old)));
        std::memcpy(cov, &merged, 4);
    }
    static uint32_t bytes(V a) {
        const __m128i v32 = _mm_cvttps_epi32(a);
        const __m128i v16 = _mm_packs_epi32(v32, v32);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v16, v16)));
    }
};
#endif

}  // namespace

}  // namespace ramelo::raster
