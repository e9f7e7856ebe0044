#pragma once
// Turning operations into items (on the caller's thread): opaque pens become capsules for the
// own span rasteriser, thin pens thin lines, leaves and small discs pre-rendered images placed
// at whole pixels, everything else is kept for QPainter as the plain method draws it. Each
// item's estimated cost is spread over the rows it can touch, for the split planner.

#include <QPen>
#include <QSize>
#include <memory>
#include <vector>

#include "raster/Geometry.h"
#include "raster/Item.h"
#include "raster/PenState.h"
#include "raster/SpriteCache.h"
#include "tree/DisplayList.h"

namespace ramelo::raster {

class ItemBuilder {
  public:
    // Which of the fast method's parts are on.
    struct Parts {
        bool lines = true;      // strokes by the own span rasteriser
        bool sprites = true;    // leaves and discs as pre-rendered images
        bool ownCurves = true;  // winding strokes by the own rasteriser too
        bool covers = true;     // an opaque stroke over the whole picture fills it
    };

    // A new pass onto a picture of `size`: no batch, no row cost yet.
    void startPass(const QSize& size, const Parts& parts);
    // Adds one operation; settings go into `st`.
    void add(const DrawOp& op, PenState& st);
    // Adds a fill held back in case an outline about the same centre came next (a leaf).
    void flushHeld(const PenState& st);
    // Starts a new batch after the one being filled.
    void newBatch();

    // The batch being filled; the batches of the pass, in order.
    Batch& current() { return *out_; }
    size_t batchCount() const { return used_; }
    const Batch& batch(size_t i) const { return *batches_[i]; }
    const std::vector<QPen>& pens() const { return pens_; }
    // The work of the pass by picture row, as differences from row to row (height + 1 values).
    const std::vector<double>& rowCost() const { return rowCost_; }
    const QSize& picture() const { return pic_; }

  private:
    void added(double ymin, double ymax, double pad, double cost);
    bool covers(const DrawOp& op, const PenState& st) const;
    void addCover(const PenState& st);
    void plainItem(const DrawOp& op, const PenState& st);
    int pen(uint32_t argb, float width, Qt::PenCapStyle cap);
    void addLine(const DrawOp& op, const PenState& st);
    void addCubic(const DrawOp& op, const PenState& st);
    bool spriteable(const Ellipse& e, double half) const;
    void addEllipse(const DrawOp& op, const PenState& st);
    bool addLeaf(const DrawOp& fill, const DrawOp& line, const PenState& st);
    // The shape as SpriteCache::find() takes it.
    [[gnu::always_inline]] inline bool addBlit(int kind, uint32_t argb, uint32_t argb2, double rx,
                                               double ry, double rx2, double ry2, double width,
                                               double cx, double cy);

    Parts parts_;
    SpriteCache sprites_;
    std::vector<QPen> pens_;
    std::vector<std::unique_ptr<Batch>> batches_;  // kept from pass to pass for their memory
    size_t used_ = 0;
    Batch* out_ = nullptr;
    QSize pic_;
    // A fill waiting for the operation after it: an outline about the same centre makes one
    // image of the two (a leaf).
    bool held_ = false;
    DrawOp heldOp_;
    std::vector<double> rowCost_;
};

}  // namespace ramelo::raster
