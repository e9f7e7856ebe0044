// Built with the AVX-512 flags: only called where the kernels run at that level.
#ifdef __AVX512F__
#include <immintrin.h>

namespace ramelo::raster {

void wakeWideLanesAvx512() {
    __m512i v = _mm512_setzero_si512();
    // The compiler would fold an addition it can see through.
    asm volatile("vpaddd %0, %0, %0" : "+v"(v));
    _mm256_zeroupper();
}

}  // namespace ramelo::raster
#endif
