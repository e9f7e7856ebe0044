#pragma once

#include <cstdint>
#include <random>

#include "tree/Mt64.h"

namespace ramelo {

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
    int32_t Random(int32_t n) override;
    // The generator's next 64 bits.
    uint64_t NextSeed() override;

private:
    uint64_t seed_;
    Mt64 engine_;
};

}  // namespace ramelo
