#pragma once
// Which columns of each picture row have been drawn into since the row was last cleared. A pass
// onto the picture of the last pass, untouched since, clears only those columns: everywhere
// else the picture still holds the background.

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace ramelo::raster {

class RowExtents {
  public:
    // A picture of this size whose content is unknown: every row is cleared wholly.
    void reset(int width, int height);
    int width() const { return width_; }
    int height() const { return static_cast<int>(lo_.size()); }

    // Columns x0 .. x1 of row y are about to be drawn into (0 <= x0 <= x1 < width, y within
    // the picture).
    void mark(int y, int x0, int x1) {
        auto i = static_cast<size_t>(y);
        lo_[i] = std::min(lo_[i], x0);
        hi_[i] = std::max(hi_[i], x1);
    }
    // Columns x0 .. x1 (held to the picture) of rows y0 .. y1 (held to top .. bottom - 1).
    void markBox(int x0, int x1, int y0, int y1, int top, int bottom);

    // Sets what was drawn of rows top .. bottom - 1 to a premultiplied colour; those rows count
    // as clear from then on.
    void clear(uchar* first, qsizetype bytesPerLine, int top, int bottom, uint32_t colour);

  private:
    int width_ = 0;
    std::vector<int> lo_, hi_;  // per row; none drawn when lo > hi
};

}  // namespace ramelo::raster
