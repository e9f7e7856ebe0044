#pragma once

#include <vector>

#include "tests/support/ScriptedRandom.h"
#include "tree/DisplayList.h"
#include "tree/TreeDrawer.h"
#include "tree/TreeParams.h"

namespace ramelo::test {

// Parameters with every random option off: every pass draws the same tree and no number.
inline TreeParams fixedParams() {
    TreeParams p;
    p.BLVar = false;
    p.BWVar = false;
    p.RandDiv = false;
    p.WB = false;
    return p;
}

// The strokes of a recording (lines and cubics), each with the stroke settings in effect.
struct Stroke {
    DrawOp op;
    uint32_t argb;
    float width;
};

inline std::vector<Stroke> strokesOf(const std::vector<DrawOp>& ops) {
    std::vector<Stroke> out;
    uint32_t argb = 0;
    float width = 0;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Kind::SetStroke) {
            argb = op.argb;
            width = op.thickness;
        } else if (op.kind == DrawOp::Kind::Line || op.kind == DrawOp::Kind::Cubic) {
            out.push_back({op, argb, width});
        }
    }
    return out;
}

inline std::vector<DrawOp> opsOfKind(const std::vector<DrawOp>& ops, DrawOp::Kind kind) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
        if (op.kind == kind) out.push_back(op);
    return out;
}

// The end point of a stroke.
inline PointF endOf(const DrawOp& op) {
    return op.kind == DrawOp::Kind::Cubic ? op.p[3] : op.p[1];
}

}  // namespace ramelo::test
