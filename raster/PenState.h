#pragma once
// The canvas settings that persist from operation to operation (and from pass to pass).

#include <cmath>
#include <cstdint>

#include "tree/DisplayList.h"

namespace ramelo::raster {

struct PenState {
    uint32_t stroke = 0xFF000000u;
    float width = 1.0f;
    uint32_t fill = 0xFFFFFFFFu;  // the fill colour of a fresh canvas
};

// A pen that draws something.
inline bool strokable(const PenState& st) {
    return std::isfinite(st.width) && st.width > 0;
}

// Takes a settings operation into `st`; false for a drawing one.
inline bool takeSetting(const DrawOp& op, PenState& st) {
    switch (op.kind) {
        case DrawOp::Kind::Reset:
            return true;
        case DrawOp::Kind::SetStroke:
            st.stroke = op.argb;
            st.width = op.thickness;
            return true;
        case DrawOp::Kind::SetFill:
            st.fill = op.argb;
            return true;
        default:
            return false;
    }
}

}  // namespace ramelo::raster
