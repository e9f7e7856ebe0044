#pragma once

#include <QImage>

#include "Canvas.h"

namespace ramelo {

// The real canvas: antialiased QPainter strokes on a QImage (the picture bitmap).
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

    const QImage& image() const { return image_; }

private:
    QImage image_;
    uint32_t strokeArgb_ = 0xFF000000u;
    float strokeWidth_ = 1.0f;
    uint32_t fillArgb_ = 0xFFFFFFFFu;  // the fill colour of a fresh canvas
};

}  // namespace ramelo
