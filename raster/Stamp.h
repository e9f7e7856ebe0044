#pragma once
// A pre-rendered shape (a leaf, a disc) and its placing into a band at whole pixels.

#include <QImage>
#include <cstdint>
#include <vector>

namespace ramelo::raster {

// A pre-rendered shape with, for each of its rows, the groups of four pixels that matter: the
// first and last that are not wholly transparent, and which of them are wholly opaque (copied
// rather than blended) or wholly transparent (skipped). Its width is a multiple of four.
struct Stamp {
    QImage image;
    struct Row {
        int first = 1, last = 0;  // groups first .. last; none when first > last
        uint32_t opaque = 0, clear = 0;
    };
    std::vector<Row> rows;

    explicit Stamp(QImage img);
};

// Source-over of a stamp at (ix, iy) of the picture into the band view that holds picture rows
// top .. top + view.height() - 1.
void blit(QImage& view, int top, const Stamp& stamp, int ix, int iy);

}  // namespace ramelo::raster
