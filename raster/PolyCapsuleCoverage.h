#pragma once
// Coverage of a round-capped stroke along a polyline (a flattened curve), computed apart from
// writing any pixel: each pixel is covered once, by its distance to the nearest piece, so the
// joints are not counted twice.

#include <QPointF>
#include <cstdint>
#include <vector>

namespace ramelo::raster {

class PolyCapsuleCoverage {
  public:
    // The stroke of half-width r along pts[0 .. count), over the picture rows top .. bottom - 1
    // and the columns 0 .. width - 1. `nearest` is scratch space for the squared distances over
    // the stroke's bounds; it must outlive this object.
    PolyCapsuleCoverage(const QPointF* pts, int count, double r, int width, int top, int bottom,
                        std::vector<float>& nearest);

    // The rows and columns of the bounds (within the picture and the rows); none when
    // firstRow() > lastRow().
    int firstRow() const { return y0_; }
    int lastRow() const { return y1_; }

    // The coverage of row y (firstRow() .. lastRow()) over columns xs .. xe, into
    // cov[0 .. xe - xs] (at most the picture's width).
    void row(int y, int& xs, int& xe, uint8_t* cov) const;

  private:
    const std::vector<float>& nearest_;
    double R_ = 0, inner_ = 0;
    int x0_ = 0, x1_ = -1, y0_ = 0, y1_ = -1;
};

}  // namespace ramelo::raster
