#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree/RandomSource.h"

namespace ramelo::test {

// One expected draw: the range asked for and the number to answer.
struct Draw {
    int32_t range;
    int32_t value;
};

// A random source that replays a script and fails the running test when a draw's range or
// its place in the order differs from the script, or when the script runs out.
// Call expectExhausted() at the end to check that every scripted draw was made.
class ScriptedRandom final : public ramelo::RandomSource {
  public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<Draw> script) : script_(std::move(script)) {}

    void push(int32_t range, int32_t value) { script_.push_back({range, value}); }
    void push(const std::vector<Draw>& more) {
        script_.insert(script_.end(), more.begin(), more.end());
    }

    int32_t Random(int32_t n) override;

    size_t drawsMade() const { return next_; }
    const std::vector<int32_t>& rangesSeen() const { return seen_; }
    void expectExhausted() const;

  private:
    std::vector<Draw> script_;
    std::vector<int32_t> seen_;
    size_t next_ = 0;
};

// A source that answers every draw with a fixed value (clamped into range) and counts draws.
class CountingRandom final : public ramelo::RandomSource {
  public:
    explicit CountingRandom(int32_t value = 0) : value_(value) {}
    int32_t Random(int32_t n) override;
    size_t draws() const { return ranges_.size(); }
    const std::vector<int32_t>& ranges() const { return ranges_; }

  private:
    int32_t value_;
    std::vector<int32_t> ranges_;
};

}  // namespace ramelo::test
