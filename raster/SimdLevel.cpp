/*
 * Finds the processor's vector level, lowers it if RAMELO_SIMD asks, and holds the result in one
 * atomic that simdLevel() reads. The start-up initialiser normally fills it; a reader that comes
 * sooner fills it through the same initSimdLevel(). setSimdLevel() may replace it later, but both
 * ways cap the level at what detect() found.
 */
#include "raster/SimdLevel.h"

#include <cstdio>
#include <cstdlib>

namespace ramelo::raster {

#ifdef RAMELO_X86_KERNELS
// The 512-bit wake-up and the clearing of the upper halves (SimdLevel_avx512.cpp,
// SimdLevel_avx.cpp).
void wakeWideLanesAvx512();
void zeroUpperAvx();
#endif

namespace {

struct Machine {
    SimdLevel level = SimdLevel::Scalar;
    bool avx = false;  // the upper halves exist
};

Machine detect() {
    Machine m;
#ifdef RAMELO_X86_KERNELS
    __builtin_cpu_init();
    m.level = SimdLevel::Sse2;  // part of x86-64
    // Kept apart from the level: a processor with AVX but not AVX2 stays at Sse2, yet has upper
    // halves to clear.
    m.avx = __builtin_cpu_supports("avx");
    if (__builtin_cpu_supports("avx2")) {
        m.level = SimdLevel::Avx2;
        // All three are needed; with avx512f alone the level stays Avx2.
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl"))
            m.level = SimdLevel::Avx512;
    }
#elif defined(__SSE2__)
    m.level = SimdLevel::Sse2;
#endif
    return m;
}

const Machine& machine() {
    // Built on first use, so a static initialiser in another file can ask before this file's own
    // have run.
    static const Machine m = detect();
    return m;
}

// Read at start-up, so that a wrong RAMELO_SIMD stops the program before it draws anything.
[[maybe_unused]] const int kReadAtStart = detail::initSimdLevel();

}  // namespace

namespace detail {

// Constant-initialised, so -1 is in place before kReadAtStart above runs initSimdLevel().
std::atomic<int> gSimdLevel{-1};

int initSimdLevel() {
    const SimdLevel have = machine().level;
    SimdLevel level = have;
    std::string error;
    if (!simdLevelFromEnvironment(std::getenv("RAMELO_SIMD"), have, level, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    // Stores only over -1: a level that setSimdLevel() or another thread put in first stays, and
    // is the one returned.
    int expected = -1;
    gSimdLevel.compare_exchange_strong(expected, static_cast<int>(level));
    return gSimdLevel.load(std::memory_order_relaxed);
}

}  // namespace detail

const char* simdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::Scalar:
            return "scalar";
        case SimdLevel::Sse2:
            return "sse2";
        case SimdLevel::Avx2:
            return "avx2";
        case SimdLevel::Avx512:
            return "avx512";
    }
    return "?";
}

std::optional<SimdLevel> parseSimdLevel(std::string_view name) {
    for (SimdLevel l : kSimdLevels)
        if (name == simdLevelName(l)) return l;
    return std::nullopt;
}

SimdLevel machineSimdLevel() {
    return machine().level;
}

bool simdLevelFromEnvironment(const char* value, SimdLevel machineLevel, SimdLevel& level,
                              std::string& error) {
    if (!value) {
        level = machineLevel;
        return true;
    }
    const std::optional<SimdLevel> asked = parseSimdLevel(value);
    if (!asked) {
        error = "RAMELO_SIMD=";
        error += value;
        error += ": not a level; the levels are scalar, sse2, avx2 and avx512";
        return false;
    }
    // The lower of the two: avx2 asked for on an Sse2 machine gives Sse2, without an error.
    level = *asked < machineLevel ? *asked : machineLevel;
    return true;
}

SimdLevel setSimdLevel(SimdLevel level) {
    const SimdLevel have = machine().level;
    const SimdLevel set = level < have ? level : have;
    detail::gSimdLevel.store(static_cast<int>(set), std::memory_order_relaxed);
    return set;
}

void wakeWideLanes() {
#ifdef RAMELO_X86_KERNELS
    if (simdLevel() >= SimdLevel::Avx512) wakeWideLanesAvx512();
#endif
}

void clearUpperVectorState() {
#ifdef RAMELO_X86_KERNELS
    if (machine().avx) zeroUpperAvx();
#endif
}

}  // namespace ramelo::raster
