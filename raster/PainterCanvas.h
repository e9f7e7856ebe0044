#pragma once

#include <QImage>
#include <vector>

#include "raster/Rasterizer.h"
#include "tree/Canvas.h"
#include "tree/DisplayList.h"

namespace ramelo {

// The real canvas: antialiased strokes on a QImage (the picture bitmap), as QPainter draws
// them. Where a core is free, a pass is drawn while it comes: a second thread clears and draws
// the lower part of the picture as the operations arrive, and finish() draws the rest.
// Otherwise the operations are collected and put into the image as one batch when the pass
// finishes (finish(), or at the latest when image() is read). The picture is the same either
// way. Whoever keeps a pointer to the image reads it after finish() (drawTree() ends with it):
// between reset() and finish() the picture may still be being drawn on a second thread.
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
    void finish() override;

    // The picture, with every operation so far drawn into it.
    const QImage& image() const;

    // How the batch is rasterised (the plain method is the reference the fast one is held to).
    void setMethod(raster::Method method) { method_ = method; }
    void setFastOptions(const raster::Rasterizer::Options& options) { raster_.setOptions(options); }
    // The first row of the lower band of the last pass drawn in two bands.
    int lastSplit() const { return raster_.lastSplit(); }

    // The colour (ARGB) that reset() gives every pixel of a new picture; opaque white unless
    // changed. Alpha below 255 gives a picture that is partly or wholly transparent.
    void setBackground(uint32_t argb) { background_ = argb; }

  private:
    void put(const DrawOp& op);
    void flush() const;

    mutable QImage image_;
    mutable std::vector<DrawOp> pending_;
    mutable raster::PenState state_;  // as the last drawn operation left it
    raster::Method method_ = raster::Method::Fast;
    mutable raster::Rasterizer raster_;
    mutable bool clearPending_ = false;  // the picture is still to be set to the background
    mutable bool streaming_ = false;     // the pass goes to the rasteriser as it comes
    uint32_t background_ = 0xFFFFFFFFu;
};

}  // namespace ramelo
