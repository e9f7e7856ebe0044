/*
 * True only when all three AVX-512 features are present, asked once during static initialisation.
 */
#include "raster/WideLanes.h"

#ifdef RAMELO_WIDE_LANES
namespace ramelo::raster {

namespace {

bool ask() {
    // A static initialiser may run before the compiler's runtime has filled in its processor data.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
}

const bool kWideLanes = ask();

}  // namespace

bool hasWideLanes() {
    return kWideLanes;
}

}  // namespace ramelo::raster
#endif
