/*
 * Makes 64-bit seeds for generators, from a source's own draws or from the clock.
 */
#include "tree/RandomSource.h"

#include <chrono>

namespace ramelo {

uint64_t RandomSource::NextSeed() {
    uint64_t seed = 0;
    // The first draw ends up highest: draws of 1, 2, 3, 4 give 0x0001000200030004.
    for (int i = 0; i < 4; ++i) seed = seed << 16 | static_cast<uint16_t>(Random(1 << 16));
    return seed;
}

SeededRandom::SeededRandom(uint64_t seed) : seed_(seed), engine_(seed) {}

uint64_t SeededRandom::clockSeed() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

uint64_t SeededRandom::NextSeed() {
    return engine_();
}

}  // namespace ramelo
