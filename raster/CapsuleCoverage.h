#pragma once
// Coverage of a round-capped stroke (a capsule), row by row, computed apart from writing any
// pixel: each pixel is covered clamp(r + 0.5 - d) for the distance d of its centre to the
// segment. Four pixels at a time in single precision with SSE2, relative to a start point that
// is first brought near the picture.

#include <QSize>
#include <cstdint>

#include "raster/CapsuleShape.h"

namespace ramelo::raster {

class CapsuleCoverage {
  public:
    // The stroke of half-width r along a-b over a picture of size `pic`. Ends farther outside
    // the picture than kClipMargin beyond the stroke's reach are first cut to that bound, so
    // that the single-precision steps stay near the picture.
    CapsuleCoverage(double ax, double ay, double bx, double by, double r, const QSize& pic);

    // Rows that may be covered (not held to the picture); none when first > last.
    int firstRow() const { return empty_ ? 1 : shape_.firstRow(); }
    int lastRow() const { return empty_ ? 0 : shape_.lastRow(); }

    // The coverage of row y, columns xs .. xe (within the picture), into cov[0 .. xe - xs];
    // false when no column of the row is reached. `cov` holds at least the picture's width.
    bool row(int y, int& xs, int& xe, uint8_t* cov) const;

    // How far beyond the stroke's reach an end may lie before it is cut.
    static constexpr double kClipMargin = 64.0;

  private:
    static CapsuleShape clipped(double ax, double ay, double bx, double by, double R,
                                const QSize& pic, bool& empty);

    bool empty_ = false;
    CapsuleShape shape_;
    int width_;
    double full_;  // centres this near the middle are covered wholly
    bool body_;    // the segment has a length
    double ux_, uy_;
};

}  // namespace ramelo::raster
