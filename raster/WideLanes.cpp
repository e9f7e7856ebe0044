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

__attribute__((target("avx512f"))) void wake() {
    __m512i v = _mm512_setzero_si512();
    // The compiler would fold an addition it can see through.
    asm volatile("vpaddd %0, %0, %0" : "+v"(v));
    _mm256_zeroupper();
}

}  // namespace

bool hasWideLanes() {
    return kWideLanes;
}

void wakeWideLanes() {
    if (kWideLanes) wake();
}

}  // namespace ramelo::raster
#endif
