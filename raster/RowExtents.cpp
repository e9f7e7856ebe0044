/*
 * Keeps one column span per picture row, so that clearing touches only what was drawn. reset()
 * sets the spans to the whole width, mark() and markBox() widen them, and clear() fills them and
 * leaves them empty for the next marks.
 */
#include "raster/RowExtents.h"

#include "raster/Band.h"

namespace ramelo::raster {

void RowExtents::reset(int width, int height) {
    width_ = std::max(width, 0);
    lo_.assign(static_cast<size_t>(std::max(height, 0)), 0);
    hi_.assign(static_cast<size_t>(std::max(height, 0)), width_ - 1);
}

void RowExtents::markBox(int x0, int x1, int y0, int y1, int top, int bottom) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    y0 = std::max(y0, top);
    y1 = std::min(y1, bottom - 1);
    // A box wholly beside the picture would otherwise reach mark() with its ends crossed.
    if (x0 > x1) return;
    for (int y = y0; y <= y1; ++y) mark(y, x0, x1);
}

void RowExtents::clear(uchar* first, qsizetype bytesPerLine, int top, int bottom, uint32_t colour) {
    // Runs of rows drawn all across (a new picture) in one go.
    int y = top;
    while (y < bottom) {
        const auto i = static_cast<size_t>(y);
        if (lo_[i] == 0 && hi_[i] == width_ - 1) {
            int end = y + 1;
            while (end < bottom && lo_[static_cast<size_t>(end)] == 0 &&
                   hi_[static_cast<size_t>(end)] == width_ - 1)
                ++end;
            fillRows(first + bytesPerLine * y, bytesPerLine, width_, end - y, colour);
            for (int r = y; r < end; ++r) {
                lo_[static_cast<size_t>(r)] = width_;
                hi_[static_cast<size_t>(r)] = -1;
            }
            y = end;
            continue;
        }
        if (lo_[i] <= hi_[i]) {
            fillRows(first + bytesPerLine * y + 4 * qsizetype(lo_[i]), bytesPerLine,
                     hi_[i] - lo_[i] + 1, 1, colour);
        }
        // This empty span makes mark()'s min and max take the first columns marked as they are.
        // Later marks join them: 10 .. 20 and 50 .. 60 are cleared as 10 .. 60.
        lo_[i] = width_;
        hi_[i] = -1;
        ++y;
    }
}

}  // namespace ramelo::raster
