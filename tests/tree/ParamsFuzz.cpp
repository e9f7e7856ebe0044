// Fuzz harness over the tree's parameters. The input gives a small picture size, then every
// field of TreeParams in the order of the settings keys (the fields an input is too short for
// keep their defaults), then the seed. The level ceilings are applied as the settings file
// applies them, and one drawing pass runs on the window's canvas. Findings are crashes,
// sanitizer reports and, under libFuzzer (-timeout=1), a pass that takes over a second.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "raster/PainterCanvas.h"
#include "settings/SettingsKeys.h"
#include "tree/RandomSource.h"
#include "tree/TreeDrawer.h"

namespace {

using namespace ramelo;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

constexpr int kMaxSide = 128;

TreeParams paramsFrom(FuzzedDataProvider& in) {
    TreeParams p;
    for (ParamSection section :
         {ParamSection::Ramelo, ParamSection::Option, ParamSection::Application}) {
        for (const ParamKey* key : keysOf(section)) {
            if (in.remaining_bytes() == 0) return p;
            std::visit(Overloaded{
                           [&](int32_t TreeParams::*f) { p.*f = in.ConsumeIntegral<int32_t>(); },
                           [&](bool TreeParams::*f) { p.*f = in.ConsumeBool(); },
                           // Any double, infinities and NaN included.
                           [&](long double TreeParams::*f) {
                               p.*f = std::bit_cast<double>(in.ConsumeIntegral<uint64_t>());
                           },
                           // A colour as the file gives it: 32 bits, widened with their sign.
                           [&](int64_t TreeParams::*f) {
                               p.*f = colourField(in.ConsumeIntegral<uint32_t>());
                           },
                       },
                       key->field);
        }
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange(1, kMaxSide);
    const int height = in.ConsumeIntegralInRange(1, kMaxSide);
    TreeParams params = paramsFrom(in);
    applyBranchCeiling(params);
    SeededRandom random(in.ConsumeIntegral<uint64_t>());

    PainterCanvas canvas;
    drawTree(params, PassFrame::forPicture(width, height), canvas, random);
    if (canvas.image().width() != width || canvas.image().height() != height) __builtin_trap();
    return 0;
}
