#pragma once

#include <cstdint>
#include <random>

#include "tree/Mt64.h"

namespace ramelo {

namespace detail {

// Uniform over 0 .. n - 1 (n >= 2) from a 64-bit generator by the standard library's own method
// (the high half of a 128-bit product, drawing again for the rare low halves below 2^64 mod n),
// so the same numbers as std::uniform_int_distribution<int32_t>(0, n - 1) with that generator.
// Written out so that it inlines: the standard one is an out-of-line call that builds its
// parameters each time, and a winding tree draws some hundred thousand numbers a pass.
__extension__ using Uint128 = unsigned __int128;

template <class Generator>
inline int32_t drawBelow(Generator& g, uint32_t n) {
    Uint128 product = static_cast<Uint128>(g()) * n;
    uint64_t low = static_cast<uint64_t>(product);
    if (low < n) {
        const uint64_t threshold = (0 - uint64_t{n}) % n;
        while (low < threshold) {
            product = static_cast<Uint128>(g()) * n;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<int32_t>(product >> 64);
}

}  // namespace detail

// The one random generator of the drawing: Random(n) is uniform over 0 .. n-1.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual int32_t Random(int32_t n) = 0;
    // A 64-bit seed for a generator of its own (each drawing pass of the window takes one).
    // By default made of four draws of 16 bits.
    virtual uint64_t NextSeed();
};

// The real source: a 64-bit Mersenne Twister, seeded once. Random(n) has no modulo bias.
// The same seed gives the same sequence on the same build.
class SeededRandom final : public RandomSource {
  public:
    explicit SeededRandom(uint64_t seed);
    // A seed taken from the clock, as the program uses at start-up.
    static uint64_t clockSeed();

    uint64_t seed() const { return seed_; }
    // An empty range has no number in it; 0 keeps every caller's arithmetic harmless.
    int32_t Random(int32_t n) override {
        return n <= 1 ? 0 : detail::drawBelow(engine_, static_cast<uint32_t>(n));
    }
    // The generator's next 64 bits.
    uint64_t NextSeed() override;

  private:
    uint64_t seed_;
    Mt64 engine_;
};

}  // namespace ramelo
