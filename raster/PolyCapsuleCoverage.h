#pragma once
// Coverage of a round-capped stroke along a polyline (a flattened curve), computed apart from
// writing any pixel. Each piece covers a pixel by the share of its square that lies within the
// piece's band (the square's projection across the band spread as the square's shape spreads it
// for the band's direction, so diagonal edges are as smooth as straight ones), and a pixel takes
// the largest cover any piece gives it: it is blended once, also where pieces overlap.

#include <QPointF>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ramelo::raster {

class PolyCapsuleCoverage {
  public:
    // How the pixels are worked out, where the kernels' level (SimdLevel.h) has it:
    enum class Lanes {
        // Row by row, each row's columns found first, four pixels at a time.
        Rows,
        // Also two short rows at once, eight pixels in one go (the same bytes as Rows): AVX2.
        PairedRows,
        // Also a stroke whose bounds are at most sixteen columns wide, all its pieces in one go,
        // eight pixels at a time, one or two rows in a vector (the same bytes and columns as
        // Rows): AVX2.
        Widest,
    };

    // The stroke of half-width r along pts[0 .. count), over the picture rows top .. bottom - 1
    // and the columns 0 .. width - 1. `scratch` holds the coverage of the stroke's bounds and
    // `spans` the columns reached in each of its rows; both must outlive this object.
    PolyCapsuleCoverage(const QPointF* pts, int count, double r, int width, int top, int bottom,
                        std::vector<uint8_t>& scratch, std::vector<int>& spans,
                        Lanes lanes = Lanes::Widest);

    // Whether the kernels' level has each way (Rows it always has).
    static bool has(Lanes lanes);

    // The rows of the bounds (within the picture and the rows); none when
    // firstRow() > lastRow().
    int firstRow() const { return y0_; }
    int lastRow() const { return y1_; }

    // The coverage of row y (firstRow() .. lastRow()) over columns xs .. xe, at cov[0 .. xe - xs];
    // false when the stroke reaches no column of the row.
    bool row(int y, int& xs, int& xe, const uint8_t*& cov) const {
        const size_t k = static_cast<size_t>(y - y0_);
        xs = spans_[2 * k];
        xe = spans_[2 * k + 1];
        if (xs > xe) return false;
        cov = &cover_[k * stride_] + (xs - x0_);
        return true;
    }

  private:
    // The pieces and one piece, four pixels at a time in lanes of G (plain C++ or SSE2).
    template <class G>
    void pieces(const QPointF* pts, int count, double r);
    template <class G, class Place>
    void piece(const Place& p);

    // A stroke whose bounds are at most sixteen columns wide, all of it at once.
    void small(const QPointF* pts, int count, double r);

    std::vector<uint8_t>& cover_;
    std::vector<int>& spans_;
    int x0_ = 0, x1_ = -1, y0_ = 0, y1_ = -1, stride_ = 0;
    bool clearedAll_ = false;  // the whole of the bounds' coverage was cleared at the start
    bool pairs_ = false;       // two short rows at once
};

}  // namespace ramelo::raster
