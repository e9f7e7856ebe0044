#pragma once

#include <QImage>
#include <cstddef>

#include "raster/Rasterizer.h"
#include "tree/Canvas.h"
#include "tree/DisplayList.h"

namespace ramelo {

// The real canvas: antialiased strokes on a QImage (the picture bitmap), as QPainter draws
// them. It keeps the pass's display list (what the vector export writes) and puts it into the
// picture: where a core is free, while the pass comes (the band worker clears and draws the
// lower part of the picture as the operations arrive, finish() draws the rest); otherwise as
// one batch when the pass finishes. The picture is the same either way. Whoever keeps a pointer
// to the image reads it after finish() (drawTree() ends with it): between reset() and finish()
// the picture may still be being drawn on the band worker.
//
// A failure while drawing (out of memory included) is thrown by finish() (or image()), from
// either thread, after both have stopped; the canvas is then ready for the next pass.
class PainterCanvas final : public Canvas {
  public:
    PainterCanvas();
    ~PainterCanvas() override;

    void reset(int width, int height) override;
    void setStroke(uint32_t argb, float thickness) override;
    void setFill(uint32_t argb) override;
    void strokeLine(PointF from, PointF to) override;
    void strokeCubic(PointF from, PointF c1, PointF c2, PointF to) override;
    void fillEllipse(const RectF& r) override;
    void drawEllipse(const RectF& r) override;
    void setLevel(int32_t level) override { level_ = level; }
    void finish() override;

    // The picture; a pass still open is finished first.
    const QImage& image();
    // The operations since the last reset() (its Reset first), as this canvas received them.
    const DisplayList& displayList() const { return list_; }

    // How the pass is rasterised (the plain method is the reference the fast one is held to).
    void setMethod(raster::Method method) { method_ = method; }
    void setFastOptions(const raster::Rasterizer::Options& options) { raster_.setOptions(options); }
    // The first row of the lower band of the last pass drawn in two bands.
    int lastSplit() const { return raster_.lastSplit(); }

    // The colour (ARGB) that reset() gives every pixel of a new picture; opaque white unless
    // changed. Alpha below 255 gives a picture that is partly or wholly transparent.
    void setBackground(uint32_t argb) { background_ = argb; }

  private:
    // The next operation at the end of the list, its level noted; then added() hands a run
    // of them to a streamed pass.
    [[gnu::always_inline]] inline DrawOp& next();
    [[gnu::always_inline]] inline void added();
    void handOn();

    QImage image_;
    DisplayList list_;
    size_t drawn_ = 0;  // operations of the list already handed to the rasteriser
    int32_t level_ = 0;
    raster::PenState state_;  // as the last operation handed on left it
    raster::Method method_ = raster::Method::Fast;
    raster::Rasterizer raster_;
    bool clearPending_ = false;  // the picture is still to be set to the background
    bool streaming_ = false;     // the pass goes to the rasteriser as it comes
    uint32_t background_ = 0xFFFFFFFFu;
};

}  // namespace ramelo
