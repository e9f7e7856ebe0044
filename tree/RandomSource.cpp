#include "tree/RandomSource.h"

#include <chrono>

namespace ramelo {

SeededRandom::SeededRandom(uint64_t seed) : seed_(seed), engine_(seed) {}

uint64_t SeededRandom::clockSeed() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

int32_t SeededRandom::Random(int32_t n) {
    // An empty range has no number in it; 0 keeps every caller's arithmetic harmless.
    if (n <= 1) return 0;
    std::uniform_int_distribution<int32_t> dist(0, n - 1);
    return dist(engine_);
}

}  // namespace ramelo
