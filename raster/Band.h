#pragma once
// One band of the picture: the rows top .. bottom - 1, into which the items of a pass are
// drawn batch after batch in order. Coverage comes from the scanners, pixels are written by
// the blending room; QPainter is begun only for the first item that needs it (making one costs
// more than many strokes).

#include <QImage>
#include <QPainter>
#include <QPen>
#include <cstdint>
#include <functional>
#include <vector>

#include "raster/Item.h"
#include "raster/RowExtents.h"

namespace ramelo::raster {

class Band {
  public:
    // The rows top .. bottom - 1 of the picture whose first row is `base`.
    Band(uchar* base, qsizetype bpl, const QSize& pic, int top, int bottom);
    // Called with the band's first row before each item is drawn (may be empty; must outlive
    // the band).
    void setHook(const std::function<void(int)>* hook) { hook_ = hook; }
    // Where the band notes the columns it draws into (may be null; must outlive the band).
    void setExtents(RowExtents* extents) { extents_ = extents; }
    ~Band();
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    void draw(const Batch& batch, const std::vector<QPen>& pens);

  private:
    QPainter& paint();
    void capsule(const Item::Segment& s);
    void thinLine(const Item::Segment& s, int ya, int yb);
    // `premul` over the n different pixels p[i] at the coverages cover[i].
    static void blendPixels(uint32_t* const* p, const uint32_t* cover, int n, uint32_t premul);
    // A cubic (start, two control points, end), flattened here.
    void curve(const QPointF* cubic, double r, uint32_t premul);
    uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(bits_ + (y - top_) * bpl_); }

    QImage view_;
    QImage whole_;  // the whole picture, for QPainter (clipped to the band)
    uchar* bits_ = nullptr;
    qsizetype bpl_ = 0;
    QSize pic_;
    int top_, bottom_;
    QPainter painter_;
    int pen_ = -1;
    const std::function<void(int)>* hook_ = nullptr;
    RowExtents* extents_ = nullptr;
    std::vector<uint8_t> cover_;       // one row's coverage, or a small stroke's rows
    std::vector<uint8_t> curveCover_;  // scratch of the curve strokes
    std::vector<int> curveSpans_;
    std::vector<QPointF> curvePoints_;
};

// Sets `rows` rows of `width` pixels (bytesPerLine apart) to one premultiplied colour.
void fillRows(uchar* first, qsizetype bytesPerLine, int width, int rows, uint32_t colour);

}  // namespace ramelo::raster
