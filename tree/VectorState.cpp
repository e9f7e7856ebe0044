/*
 * Clears the upper vector halves with an AVX instruction, chosen by a test at run time; builds for
 * other targets get an empty function.
 */
#include "tree/VectorState.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace ramelo {

namespace {

bool hasAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

const bool kAvx = hasAvx();

// The attribute allows the AVX intrinsic in this function alone, so the file needs no AVX build
// flag.
__attribute__((target("avx"))) void zeroUpper() {
    _mm256_zeroupper();
}

}  // namespace

void clearUpperVectorState() {
    if (kAvx) zeroUpper();
}

}  // namespace ramelo

#else

namespace ramelo {

void clearUpperVectorState() {}

}  // namespace ramelo

#endif
