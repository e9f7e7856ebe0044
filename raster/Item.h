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
    // Cover: an opaque stroke that covers the whole picture, drawn as the picture filled with
    // its colour (seg.premul).
    enum Type : uint8_t { Line, Capsule, PolyLine, Blit, Plain, Cover } type = Line;
    int ya = 0, yb = 0;  // the picture rows the item can touch
    struct Segment {     // Line, Capsule: the end points, half the pen width, and the colour
        float x1, y1, x2, y2, r;
        uint32_t premul;  // Line: the index of its QPen instead
    };
    struct Points {  // PolyLine: its cubic's four points in the batch, half the pen width, the
                     // colour
        uint32_t first;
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
    std::vector<QPointF> points;  // of the curves (start, two control points, end)
    std::vector<DrawOp> ops;      // of the plain items
    // The batch starts with a Cover item: nothing of the batches before it shows.
    bool covers = false;
    void clear() {
        items.clear();
        points.clear();
        ops.clear();
        covers = false;
    }
};

// Where drawing the batches `batches[0 .. count)` starts: at the last one that covers the
// picture, since whatever comes before it is painted over.
template <class At>
size_t firstShownBatch(size_t count, At&& batchAt) {
    for (size_t i = count; i > 0; --i)
        if (batchAt(i - 1).covers) return i - 1;
    return 0;
}

// Items handed to the band threads at a time.
constexpr size_t kBatchItems = 384;

}  // namespace ramelo::raster
