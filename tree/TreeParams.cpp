/*
 * Compares, copies and presets the same fifteen shape parameters of a tree. After copyShapeFrom,
 * sameShape holds unless GR is NaN, and applyPreset overwrites that same set, so a new shape
 * parameter has to be added to all three. Other parameters, such as DrawRange, are neither
 * compared nor changed.
 */
#include "tree/TreeParams.h"

namespace ramelo {

bool TreeParams::sameShape(const TreeParams& o) const {
    // GR is compared exactly: 0.87 rounded to double differs from the preset's 0.87L.
    return TW == o.TW && TL == o.TL && BL == o.BL && BW == o.BW && GR == o.GR && CBL == o.CBL &&
           NB == o.NB && LFOn == o.LFOn && LT == o.LT && BLVar == o.BLVar && BWVar == o.BWVar &&
           RandDiv == o.RandDiv && WB == o.WB && ND == o.ND && BDir == o.BDir;
}

void TreeParams::copyShapeFrom(const TreeParams& o) {
    TW = o.TW;
    TL = o.TL;
    BL = o.BL;
    BW = o.BW;
    GR = o.GR;
    CBL = o.CBL;
    NB = o.NB;
    LFOn = o.LFOn;
    LT = o.LT;
    BLVar = o.BLVar;
    BWVar = o.BWVar;
    RandDiv = o.RandDiv;
    WB = o.WB;
    ND = o.ND;
    BDir = o.BDir;
}

namespace {

// The table rows fill these fields by position, with NB last; swapping two fields of one type
// would still compile but mix up their values.
struct Preset {
    int32_t TW, TL, BL, BW;
    long double GR;
    int32_t CBL;
    bool LFOn;
    int32_t LT;
    bool BLVar, BWVar, RandDiv, WB;
    int32_t ND, BDir, NB;
};

// The buttons "A" to "D". GR is the extended-precision number nearest to the decimal.
constexpr Preset kPresets[4] = {
    {20, 135, 75, 36, 0.87L, 100, false, 1, true, true, false, false, 2, 0, 11},
    {10, 109, 71, 41, 0.851L, 125, true, 1, true, true, false, false, 3, 0, 7},
    {20, 45, 50, 56, 0.919L, 206, true, 2, true, true, false, false, 1, 0, 12},
    {11, 109, 59, 69, 0.813L, 152, true, 3, true, true, false, true, 3, 1, 7},
};

}  // namespace

// An index outside 0 to 3 leaves p untouched; index 2, for example, sets GR to 0.919 and CBL to
// 206.
void applyPreset(TreeParams& p, int index) {
    if (index < 0 || index > 3) return;
    const Preset& s = kPresets[index];
    p.TW = s.TW;
    p.TL = s.TL;
    p.BL = s.BL;
    p.BW = s.BW;
    p.GR = s.GR;
    p.CBL = s.CBL;
    p.LFOn = s.LFOn;
    p.LT = s.LT;
    p.BLVar = s.BLVar;
    p.BWVar = s.BWVar;
    p.RandDiv = s.RandDiv;
    p.WB = s.WB;
    p.ND = s.ND;
    p.BDir = s.BDir;
    p.NB = s.NB;
}

}  // namespace ramelo
