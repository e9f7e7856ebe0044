// Built with the AVX flag: only called where the processor has AVX.
#ifdef __AVX__
#include <immintrin.h>

namespace ramelo::raster {

void zeroUpperAvx() {
    _mm256_zeroupper();
}

}  // namespace ramelo::raster
#endif
