#pragma once

#include <QString>
#include <array>

#include "settings/Settings.h"
#include "tree/TreeParams.h"

namespace ramelo {

// Values that differ in every key from one K to the next, so that a file shows which save
// each of its keys came from.
inline WindowPlacement placementFor(int k) {
    return {10 + k, 20 + k, 800 + k, 600 + k};
}

inline TreeParams shapeFor(int k) {
    TreeParams p;
    p.TW = 10 + k;
    p.TL = 100 + k;
    p.BL = 50 + k;
    p.BW = 20 + k;
    p.GR = (50 + k) / 100.0;  // the double nearest to 0.5k, as the file keeps it
    p.CBL = 60 + k;
    p.NB = 1 + k % 8;
    p.LFOn = k % 2;
    p.LT = 1 + k % 3;
    p.BLVar = k % 2;
    p.BWVar = k % 2 == 0;
    p.RandDiv = k % 2;
    p.ND = 1 + k % 2;
    p.BDir = k % 3;
    p.WB = k % 2 == 0;
    return p;
}

inline std::array<QString, 10> namesFor(int k) {
    std::array<QString, 10> names;
    for (int i = 0; i < 10; ++i) names[size_t(i)] = QStringLiteral("木 %1-%2").arg(k).arg(i + 1);
    return names;
}

}  // namespace ramelo
