#pragma once
// Tests run at each of the kernels' levels (raster/SimdLevel.h), scalar to AVX-512: a level the
// processor lacks is skipped with a message that names it. The level in force before the test
// (the machine's, or RAMELO_SIMD's) is put back after it.
#include <gtest/gtest.h>

#include <string>

#include "raster/SimdLevel.h"

namespace ramelo::raster {

class AtSimdLevel : public ::testing::TestWithParam<SimdLevel> {
  protected:
    void SetUp() override {
        before_ = simdLevel();
        if (GetParam() > machineSimdLevel()) {
            GTEST_SKIP() << "level " << simdLevelName(GetParam()) << " not run: this processor has "
                         << simdLevelName(machineSimdLevel());
        }
        ASSERT_EQ(setSimdLevel(GetParam()), GetParam());
    }
    void TearDown() override { setSimdLevel(before_); }

  private:
    SimdLevel before_ = SimdLevel::Scalar;
};

inline std::string simdLevelParamName(const ::testing::TestParamInfo<SimdLevel>& info) {
    return simdLevelName(info.param);
}

// Runs the tests of `fixture` (a class derived from AtSimdLevel) at every level.
#define RAMELO_AT_EVERY_SIMD_LEVEL(fixture)                                                       \
    INSTANTIATE_TEST_SUITE_P(Levels, fixture, ::testing::ValuesIn(::ramelo::raster::kSimdLevels), \
                             ::ramelo::raster::simdLevelParamName)

// Sets the level for the rest of a scope and puts the one before back at its end.
class ScopedSimdLevel {
  public:
    explicit ScopedSimdLevel(SimdLevel level) : before_(simdLevel()) { setSimdLevel(level); }
    ~ScopedSimdLevel() { setSimdLevel(before_); }
    ScopedSimdLevel(const ScopedSimdLevel&) = delete;
    ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;

  private:
    SimdLevel before_;
};

}  // namespace ramelo::raster
