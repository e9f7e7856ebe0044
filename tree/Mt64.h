#pragma once
// The 64-bit Mersenne Twister (the sequence of std::mt19937_64 for the same seed, number for
// number), with a refill that has no branch on the state's bits: the standard library's takes
// one per word, half of them mispredicted, and costs about three times as much per number.
// The drawing pass asks for some hundred thousand numbers.

#include <array>
#include <cstdint>

namespace ramelo {

class Mt64 {
  public:
    using result_type = uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type{0}; }

    explicit Mt64(uint64_t seed) {
        x_[0] = seed;
        for (int k = 1; k < kN; ++k)
            x_[k] =
                6364136223846793005ULL * (x_[k - 1] ^ (x_[k - 1] >> 62)) + static_cast<uint64_t>(k);
    }

    [[gnu::always_inline]] result_type operator()() {
        if (next_ >= kN) [[unlikely]]
            refill();
        uint64_t z = x_[next_++];
        z ^= (z >> 29) & 0x5555555555555555ULL;
        z ^= (z << 17) & 0x71d67fffeda60000ULL;
        z ^= (z << 37) & 0xfff7eee000000000ULL;
        return z ^ (z >> 43);
    }

  private:
    static constexpr int kN = 312, kM = 156;
    static constexpr uint64_t kUpper = ~uint64_t{0} << 31, kLower = ~kUpper;

    static uint64_t twist(uint64_t cur, uint64_t following, uint64_t far) {
        const uint64_t y = (cur & kUpper) | (following & kLower);
        return far ^ (y >> 1) ^ (0xb5026f5aa96619e9ULL & (0 - (y & 1)));
    }
    // Once every 312 numbers: kept out of line, so that the draw itself inlines.
    [[gnu::noinline]] void refill() {
        int k = 0;
        for (; k < kN - kM; ++k) x_[k] = twist(x_[k], x_[k + 1], x_[k + kM]);
        for (; k < kN - 1; ++k) x_[k] = twist(x_[k], x_[k + 1], x_[k + kM - kN]);
        x_[kN - 1] = twist(x_[kN - 1], x_[0], x_[kM - 1]);
        next_ = 0;
    }

    std::array<uint64_t, kN> x_;
    int next_ = kN;
};

}  // namespace ramelo
