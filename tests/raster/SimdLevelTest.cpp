// The kernels' level: RAMELO_SIMD read against what the processor has.
#include <gtest/gtest.h>

#include <string>

#include "raster/SimdLevel.h"

namespace ramelo::raster {
namespace {

// Checks how a level is chosen from text and how it is set at run time. The table hands both the
// value and the machine's level to the parser as arguments, so its results depend on neither the
// real environment nor the processor. The second test uses the real machine and changes the level
// that later calls see.
TEST(SimdLevelTest, EnvironmentValueIsCappedAtTheMachineAndUnknownOnesRefused) {
    using L = SimdLevel;
    const struct {
        const char* value;
        L machine;
        bool ok;
        L want;
    } cases[] = {
        {nullptr, L::Avx2, true, L::Avx2},      {nullptr, L::Scalar, true, L::Scalar},
        {"scalar", L::Avx512, true, L::Scalar}, {"sse2", L::Avx512, true, L::Sse2},
        {"avx2", L::Avx512, true, L::Avx2},     {"avx512", L::Avx512, true, L::Avx512},
        {"avx512", L::Avx2, true, L::Avx2},     {"avx2", L::Sse2, true, L::Sse2},
        {"sse2", L::Scalar, true, L::Scalar},   {"", L::Avx2, false, L::Avx2},
        {"AVX2", L::Avx2, false, L::Avx2},      {"avx2 ", L::Avx2, false, L::Avx2},
        {"avx", L::Avx2, false, L::Avx2},       {"sse4.2", L::Avx2, false, L::Avx2},
        {"3", L::Avx512, false, L::Avx512},
    };
    for (const auto& c : cases) {
        const std::string shown = c.value ? c.value : "(unset)";
        // Starts at the lowest level, so a row wanting a higher one passes only if the call stores
        // it.
        L got = L::Scalar;
        std::string error;
        ASSERT_EQ(simdLevelFromEnvironment(c.value, c.machine, got, error), c.ok) << shown;
        if (c.ok) {
            EXPECT_EQ(got, c.want) << shown;
        } else {
            // The value is not null here: both null rows expect success, and the ASSERT above ends
            // the test if they fail.
            EXPECT_NE(error.find(std::string("RAMELO_SIMD=") + c.value + ":"), std::string::npos)
                << error;
            EXPECT_NE(error.find("scalar, sse2, avx2 and avx512"), std::string::npos) << error;
        }
    }
    for (SimdLevel l : kSimdLevels) EXPECT_EQ(parseSimdLevel(simdLevelName(l)), l);
}

TEST(SimdLevelTest, SettingALevelStaysWithinTheMachine) {
    const SimdLevel before = simdLevel();
    for (SimdLevel l : kSimdLevels) {
        const SimdLevel set = setSimdLevel(l);
        // The lower of the two: on an Avx2 machine, asking for Avx512 must give Avx2.
        EXPECT_EQ(set, l < machineSimdLevel() ? l : machineSimdLevel());
        EXPECT_EQ(simdLevel(), set);
    }
    // Reached even after a failed check, since EXPECT does not leave the test.
    setSimdLevel(before);
}

}  // namespace
}  // namespace ramelo::raster
