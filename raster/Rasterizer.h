#pragma once
// Puts the operations of a pass into a picture: the plain method (QPainter, the reference) or
// the fast one (items drawn in two bands, the lower one by the band worker).

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "raster/PenState.h"
#include "tree/DisplayList.h"

namespace ramelo::raster {

enum class Method {
    Plain,  // one QPainterPath and one drawPath per stroke, the pen set each time
    Fast,   // batched: own span rasteriser, sprites, two bands in parallel
};

// Keeps between passes what the fast method reuses (pre-rendered discs and leaves, the band
// worker, where the bands met).
class Rasterizer {
  public:
    // The parts of the fast method, each of which can be switched off to measure what it brings.
    struct Options {
        bool bands = true;       // two horizontal bands on two threads
        bool lines = true;       // strokes by the own span rasteriser instead of QPainter
        bool sprites = true;     // leaves and discs as pre-rendered images at whole-pixel places
        bool clearAside = true;  // large pictures cleared on a second thread during the recursion
        // Use the second thread only while a core is free (at most the core count less one
        // threads of other work runnable, averaged over the last few looks): on a busy machine
        // a hand-over to a thread costs a scheduler time slice.
        bool adaptive = true;
        // Winding strokes by the own rasteriser too, rather than QPainter's stroker.
        bool ownCurves = true;
        // With two bands: a pass's operations are handed to the second thread as they come,
        // so that it draws its band while the pass still works out the tree.
        bool stream = true;
        // An opaque stroke over the whole picture fills it, and what came before it is not drawn.
        bool covers = true;
    };

    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    void setOptions(const Options& options);
    const Options& options() const;
    // Whether a second thread is to be used now, as the options and the machine's load say.
    bool secondThread() const;

    // Draws `count` operations (Reset excluded: the caller handles it) onto `image` in order,
    // starting from `state` and leaving it as the last operation set it. A null image only
    // updates the state. Geometry that is not finite is skipped; geometry far outside the
    // picture or far larger than it is clipped to what can reach the picture first. With
    // `clear` given, every pixel is first set to that premultiplied colour (by the fast method
    // band by band, on the thread that draws the band). A failure on either thread is thrown
    // here once both have stopped.
    void render(QImage& image, const DrawOp* ops, size_t count, PenState& state, Method method,
                const uint32_t* clear = nullptr);

    // The caller's word whether the picture of the next pass (render(), beginStream() or
    // clearAside() with a colour) is the picture of the last pass, its memory untouched since:
    // then only what that pass drew is cleared, the rest still being the colour. Without it
    // every pixel is cleared.
    void samePicture(bool same);

    // Clears `image` to a premultiplied colour on the band worker while the caller goes on;
    // the next render(), beginStream() or settle() waits for it.
    void clearAside(QImage& image, uint32_t colour);
    // Waits for a clearing still running; throws its failure.
    void settle();

    // A pass streamed to the band worker: beginStream() when streamable() says so, add()
    // for the operations as they come, in runs (settings go into `state`), endStream() when
    // the pass is complete (it draws what is left and returns with the picture done, or throws
    // a failure of either thread). The picture must stay alive and untouched in between.
    // render() and beginStream() end a stream still open first.
    bool streamable(const QImage& image) const;
    void beginStream(QImage& image, PenState& state, const uint32_t* clear);
    void add(const DrawOp* ops, size_t count, PenState& state);
    void endStream(PenState& state);
    bool streaming() const;
    // The first row of the lower band of the last pass drawn in two bands.
    int lastSplit() const;

    // Called before each item a band draws, with the band's first row (for tests that make an
    // item fail on one thread or the other).
    using ItemHook = std::function<void(int bandTop)>;
    void setItemHook(ItemHook hook);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ramelo::raster
