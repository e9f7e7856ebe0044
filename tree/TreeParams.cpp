/*
 * Compares and copies the shape parameters of a tree, and applies the built-in presets. Comparing
 * and copying both walk forEachShapeField, so a parameter missing from that list would be skipped
 * by both, and by the presets too, which go through the same copy.
 */
#include "tree/TreeParams.h"

namespace ramelo {

bool TreeParams::sameShape(const TreeParams& o) const {
    bool same = true;
    // The walk has no early exit: after the first difference `same` stays false and && skips the
    // later comparisons. GR is compared exactly, without a tolerance.
    forEachShapeField([&](auto field) { same = same && this->*field == o.*field; });
    return same;
}

void TreeParams::copyShapeFrom(const TreeParams& o) {
    forEachShapeField([&](auto field) { this->*field = o.*field; });
}

namespace {

// The buttons "A" to "D"; only their shape parameters count. GR is the extended-precision number
// nearest to the decimal.
constexpr TreeParams kPresets[4] = {
    {.TW = 20,
     .TL = 135,
     .BL = 75,
     .BW = 36,
     .GR = 0.87L,
     .CBL = 100,
     .NB = 11,
     .LFOn = false,
     .LT = 1,
     .BLVar = true,
     .BWVar = true,
     .RandDiv = false,
     .WB = false,
     .ND = 2,
     .BDir = 0},
    {.TW = 10,
     .TL = 109,
     .BL = 71,
     .BW = 41,
     .GR = 0.851L,
     .CBL = 125,
     .NB = 7,
     .LFOn = true,
     .LT = 1,
     .BLVar = true,
     .BWVar = true,
     .RandDiv = false,
     .WB = false,
     .ND = 3,
     .BDir = 0},
    {.TW = 20,
     .TL = 45,
     .BL = 50,
     .BW = 56,
     .GR = 0.919L,
     .CBL = 206,
     .NB = 12,
     .LFOn = true,
     .LT = 2,
     .BLVar = true,
     .BWVar = true,
     .RandDiv = false,
     .WB = false,
     .ND = 1,
     .BDir = 0},
    {.TW = 11,
     .TL = 109,
     .BL = 59,
     .BW = 69,
     .GR = 0.813L,
     .CBL = 152,
     .NB = 7,
     .LFOn = true,
     .LT = 3,
     .BLVar = true,
     .BWVar = true,
     .RandDiv = false,
     .WB = true,
     .ND = 3,
     .BDir = 1},
};

}  // namespace

void applyPreset(TreeParams& p, int index) {
    if (index < 0 || index > 3) return;
    // The table entries also carry the default colours and limits of TreeParams; a plain
    // assignment would overwrite the user's settings with them.
    p.copyShapeFrom(kPresets[index]);
}

}  // namespace ramelo
