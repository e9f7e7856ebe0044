#pragma once

#include <array>
#include <cstdint>

namespace ramelo {

// A colour as the parameter fields hold it: a 32-bit ARGB value widened with its sign.
constexpr int64_t colourField(uint32_t argb) {
    return static_cast<int32_t>(argb);
}
// The colour the canvas gets: the low 32 bits of a colour field.
constexpr uint32_t argbOf(int64_t field) {
    return static_cast<uint32_t>(field);
}

// Every number, switch and colour a drawing pass builds its tree from.
// The window holds one live instance; presets, favourites and the settings file all go through it.
// The member initialisers are the values a missing settings file gives.
struct TreeParams {
    // --- the fifteen shape parameters ---
    int32_t TW = 20;         // trunk width (pixels)
    int32_t TL = 135;        // trunk length (pixels)
    int32_t BL = 75;         // side-branch length (% of the segment it grows from)
    int32_t BW = 36;         // spread angle (degrees)
    long double GR = 0.87L;  // spread change per level
    int32_t CBL = 100;       // centre-branch length (% of the side-branch length)
    int32_t NB = 5;          // number of levels; 0 draws nothing
    bool LFOn = false;       // leaves / flowers at the tips
    int32_t LT = 1;          // tip type: 1 leaves, 2 flowers, 3 autumn leaves
    bool BLVar = true;       // length variation
    bool BWVar = true;       // spread variation
    bool RandDiv = false;    // occasional broken branches
    bool WB = false;         // winding branches
    int32_t ND = 2;          // division: 1 alternating, 2 two-way, 3 three-way
    int32_t BDir = 0;        // bias: 0 none, 1 upward, 2 downward

    // --- application settings (only the settings file sets them) ---
    int32_t MaxNB = 12;
    int32_t LeafSize = 3;
    int32_t DrawRange = 5;
    int64_t TrColor = colourField(0xFF54300E);
    int64_t ChgColor = colourField(0x00060404);
    int64_t FlColor = colourField(0xEEFFAAAA);
    int64_t CFlColor = colourField(0xEEFFCCCC);
    int64_t LfColor = colourField(0xEE00DD44);
    int64_t CLfColor = colourField(0xEE00BB33);
    int64_t Lf2aColor = colourField(0xEEF7E726);
    int64_t CLf2aColor = colourField(0x55F7E726);
    int64_t Lf2bColor = colourField(0xEEFFDD33);
    int64_t CLf2bColor = colourField(0x55FFDD33);
    int64_t Lf2cColor = colourField(0xEEFB4816);
    int64_t CLf2cColor = colourField(0x55FB4816);
    int64_t Lf2dColor = colourField(0xEEF01A02);
    int64_t CLf2dColor = colourField(0x55F01A02);

    bool sameShape(const TreeParams& o) const;
    void copyShapeFrom(const TreeParams& o);
    bool operator==(const TreeParams&) const = default;
};

// Calls f with the member pointer of each of the fifteen shape parameters, in the order of their
// declaration: the one list that comparing, copying and the presets go through.
template <class F>
constexpr void forEachShapeField(F&& f) {
    f(&TreeParams::TW);
    f(&TreeParams::TL);
    f(&TreeParams::BL);
    f(&TreeParams::BW);
    f(&TreeParams::GR);
    f(&TreeParams::CBL);
    f(&TreeParams::NB);
    f(&TreeParams::LFOn);
    f(&TreeParams::LT);
    f(&TreeParams::BLVar);
    f(&TreeParams::BWVar);
    f(&TreeParams::RandDiv);
    f(&TreeParams::WB);
    f(&TreeParams::ND);
    f(&TreeParams::BDir);
}

// The built-in presets "A" to "D" (index 0 to 3): set all fifteen shape parameters and nothing
// else.
void applyPreset(TreeParams& p, int index);

}  // namespace ramelo
