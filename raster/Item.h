#pragma once
// Items: what the operations of a pass are turned into before any band draws them.

#include <QPointF>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tree/DisplayList.h"

namespace ramelo::raster {

struct Stamp;

// One compiled operation, kept small: a pass has tens of thousands of them and both bands
// read every one.
struct Item {
    enum Type : uint8_t { Line, Capsule, PolyLine, Blit, Plain } type = Line;
    int ya = 0, yb = 0;  // the picture rows the item can touch
    struct Segment {     // Line, Capsule: the end points, half the pen width, and the colour
        float x1, y1, x2, y2, r;
        uint32_t premul;  // Line: the index of its QPen instead
    };
    struct Points {  // PolyLine: its points in the batch, half the pen width, the colour
        uint32_t first, count;
        float r;
        uint32_t premul;
    };
    struct Sprite {
        const Stamp* image;
        int ix, iy;
    };
    struct Op {  // Plain: the operation in the batch and the settings it is drawn with
        uint32_t index;
        uint32_t stroke, fill;
        float width;
    };
    union {
        Segment seg;
        Points poly;
        Sprite blit;
        Op plain;
    };
    Item() : seg{} {}
};

// A run of compiled operations with what they refer to. Once handed to the band threads a
// batch is not changed again before the pass ends.
struct Batch {
    std::vector<Item> items;
    std::vector<QPointF> points;  // of the flattened curves
    std::vector<DrawOp> ops;      // of the plain items
    void clear() {
        items.clear();
        points.clear();
        ops.clear();
    }
};

// Items handed to the band threads at a time.
constexpr size_t kBatchItems = 384;

}  // namespace ramelo::raster
