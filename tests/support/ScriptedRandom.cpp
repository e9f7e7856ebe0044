/*
 * Answers random draws for tests from a script or with one clamped number, and logs the ranges
 * asked for; a mismatch is reported as a failure without stopping the test.
 */
#include "tests/support/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ramelo::test {

int32_t ScriptedRandom::Random(int32_t n) {
    seen_.push_back(n);
    if (next_ >= script_.size()) {
        ADD_FAILURE() << "unexpected draw #" << next_ + 1 << ": Random(" << n
                      << ") after the script ran out";
        return 0;
    }
    // next_ moves on before the checks, so the messages below count from 1.
    const Draw d = script_[next_++];
    if (d.range != n) {
        ADD_FAILURE() << "draw #" << next_ << ": expected Random(" << d.range << "), got Random("
                      << n << ")";
    }
    if (d.value < 0 || d.value >= n) {
        ADD_FAILURE() << "draw #" << next_ << ": scripted value " << d.value << " outside 0.."
                      << n - 1;
        return 0;
    }
    return d.value;
}

void ScriptedRandom::expectExhausted() const {
    EXPECT_EQ(next_, script_.size())
        << "only " << next_ << " of " << script_.size() << " scripted draws were made";
}

int32_t CountingRandom::Random(int32_t n) {
    ranges_.push_back(n);
    // std::clamp needs its upper bound, n - 1, to be at least 0.
    if (n <= 0) return 0;
    return std::clamp(value_, 0, n - 1);
}

}  // namespace ramelo::test
