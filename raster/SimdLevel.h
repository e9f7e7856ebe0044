#pragma once
// The processor's instruction-set level, the one thing every kernel of the rasteriser is
// chosen by. It is detected once, at start-up; RAMELO_SIMD=scalar|sse2|avx2|avx512 lowers it
// (for a test or a benchmark of a lower level), never above what the processor has, and an
// unknown value stops the program with a message rather than drawing at some default.
//
// The kernels of each instruction set above SSE2 live in files of their own (..._avx2.cpp,
// ..._avx512.cpp), built with that set's flags; the others are plain C++ and SSE2. Every level
// gives the same bytes.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

// The x86-64 kernels (files built with AVX2 and AVX-512 flags) are part of this build.
#if defined(__x86_64__) && defined(__GNUC__)
#define RAMELO_X86_KERNELS 1
#endif

namespace ramelo::raster {

// Ordered: each level has what the one below has.
enum class SimdLevel : int { Scalar = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

inline constexpr SimdLevel kSimdLevels[] = {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2,
                                            SimdLevel::Avx512};

// "scalar", "sse2", "avx2" or "avx512".
const char* simdLevelName(SimdLevel level);
std::optional<SimdLevel> parseSimdLevel(std::string_view name);

// The highest level this processor and this build have.
SimdLevel machineSimdLevel();

// The level for RAMELO_SIMD's value `value` (null when it is not set) on a machine of level
// `machine`: that value capped at `machine`, or `machine` when unset. False, with `error` saying
// why, for a value that names no level.
bool simdLevelFromEnvironment(const char* value, SimdLevel machine, SimdLevel& level,
                              std::string& error);

namespace detail {
extern std::atomic<int> gSimdLevel;
int initSimdLevel();
}  // namespace detail

// The level the kernels run at.
inline SimdLevel simdLevel() {
    int v = detail::gSimdLevel.load(std::memory_order_relaxed);
    if (v < 0) [[unlikely]]
        v = detail::initSimdLevel();
    return static_cast<SimdLevel>(v);
}

// Sets the level the kernels run at from now on, capped at the machine's; returns the level
// set. For tests and benchmarks, between passes (a pass in flight may see either level).
SimdLevel setSimdLevel(SimdLevel level);

// Runs one 512-bit instruction (and leaves the upper halves of the registers clear) when the
// kernels run at AVX-512; nothing otherwise. A processor powers its 512-bit units down after
// some hundreds of microseconds without such instructions, and for a while after they come back
// runs them at a fraction of their pace: a thread that is about to draw wakes them first, while
// it still has other work, so that they are up when its first band begins.
void wakeWideLanes();

// Clears the upper halves of the vector registers where the processor has them (AVX, whatever
// level the kernels run at: a library's vector code may use them all the same). Code that leaves
// them in use makes every later SSE instruction wait on their old contents: the branch
// recursion then takes some 40 % longer, until something clears them.
void clearUpperVectorState();

}  // namespace ramelo::raster
