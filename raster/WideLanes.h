#pragma once
// What the coverage scanners that work out a small stroke's whole box sixteen pixels at a time
// share: whether the processor has the lanes for it (asked once at start-up), the columns'
// centres of the lanes, and the wake-up of the lanes before a pass draws.

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RAMELO_WIDE_LANES 1

namespace ramelo::raster {

// Whether this processor has AVX-512 (foundation, bytes and words, and the shorter vectors).
bool hasWideLanes();

// Runs one 512-bit instruction (and leaves the upper halves of the registers clear), where the
// processor has them; nothing elsewhere. A processor powers its 512-bit units down after some
// hundreds of microseconds without such instructions, and for a while after they come back runs
// them at a fraction of their pace: a thread that is about to draw wakes them first, while it
// still has other work, so that they are up when its first band begins.
void wakeWideLanes();

// GCC 12 reports its own AVX-512 headers' placeholder operands as maybe used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The centres of the lanes' columns, relative to the box's first column: two rows of eight
// columns (Cols = 8) or one row of sixteen.
template <int Cols>
__attribute__((target("avx512f"))) inline __m512 laneColumns() {
    static_assert(Cols == 8 || Cols == 16);
    if constexpr (Cols == 8) {
        return _mm512_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 0.5f, 1.5f, 2.5f,
                              3.5f, 4.5f, 5.5f, 6.5f, 7.5f);
    } else {
        return _mm512_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f,
                              11.5f, 12.5f, 13.5f, 14.5f, 15.5f);
    }
}

#pragma GCC diagnostic pop

}  // namespace ramelo::raster
#else
namespace ramelo::raster {
inline void wakeWideLanes() {}
}  // namespace ramelo::raster
#endif
