#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tree/DisplayList.h"

namespace ramelo::raster {

// The canvas settings that persist from operation to operation (and from pass to pass).
struct PenState {
    uint32_t stroke = 0xFF000000u;
    float width = 1.0f;
    uint32_t fill = 0xFFFFFFFFu;  // the fill colour of a fresh canvas
};

enum class Method {
    Plain,  // one QPainterPath and one drawPath per stroke, the pen set each time
    Fast,   // batched: flat caps with end discs where opaque, sprites, two bands in parallel
};

// Draws `count` operations (Reset excluded: the caller handles it) onto `image` in order,
// starting from `state` and leaving it as the last operation set it. A null image only
// updates the state. Geometry that is not finite is skipped; geometry far outside the picture
// or far larger than it is clipped to what can reach the picture before QPainter sees it.
// With `clear` given, every pixel is first set to that premultiplied colour.
void render(QImage& image, const DrawOp* ops, size_t count, PenState& state, Method method,
            const uint32_t* clear = nullptr);

// Puts operations into a picture, keeping between batches what the fast method reuses
// (pre-rendered discs and leaves).
class Rasterizer {
  public:
    // The parts of the fast method, each of which can be switched off to measure what it brings.
    struct Options {
        // Two horizontal bands on two threads. Off by default: for a winding tree with leaves
        // the rows near where the bands meet can differ from one thread's picture, and that
        // row moves from pass to pass, so the same tree would not always give the same picture.
        bool bands = false;
        bool lines = true;       // strokes by the own span rasteriser instead of QPainter
        bool sprites = true;     // leaves and discs as pre-rendered images at whole-pixel places
        bool clearAside = true;  // large pictures cleared on a second thread during the recursion
        // Use the second thread only while a core is free (at most the core count less one
        // threads of other work runnable, averaged over the last few looks): on a busy machine
        // a hand-over to a thread costs a scheduler time slice.
        bool adaptive = true;
        // Winding strokes wider than a pixel by the own rasteriser too (about twice as fast
        // for preset D, but further from QPainter's curve outlines; see the picture test).
        bool ownCurves = false;
        // With two bands: a pass's operations are handed to the second thread as they come,
        // so that it draws its band while the pass still works out the tree.
        bool stream = true;
    };

    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    void setOptions(const Options& options);
    const Options& options() const;
    // Whether a second thread is to be used now, as the options and the machine's load say.
    bool secondThread() const;
    // As render() above; the fast method clears each band on the thread that draws it.
    void render(QImage& image, const DrawOp* ops, size_t count, PenState& state, Method method,
                const uint32_t* clear = nullptr);

    // A pass streamed to the second thread: beginStream() when streamable() says so, add()
    // for the operations as they come, in runs (settings go into `state`), endStream() when
    // the pass is complete (it draws what is left and returns with the picture done). The
    // picture must stay alive and untouched in between. render() and beginStream() end a
    // stream still open first.
    bool streamable(const QImage& image) const;
    void beginStream(QImage& image, PenState& state, const uint32_t* clear);
    void add(const DrawOp* ops, size_t count, PenState& state);
    void endStream(PenState& state);
    // The first row of the lower band of the last pass drawn in two bands.
    int lastSplit() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Sets `rows` rows of `width` pixels (bytesPerLine apart) to one premultiplied colour.
void fillRows(uchar* first, qsizetype bytesPerLine, int width, int rows, uint32_t colour);

// Strokes wider than this (and ellipses with a larger radius) are filled as clipped polygons.
constexpr double kHugeExtent = 1024.0;

}  // namespace ramelo::raster
