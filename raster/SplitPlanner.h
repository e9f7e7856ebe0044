#pragma once
// Where the two bands of a pass meet, as pure functions of the pass's work by row.

#include <vector>

namespace ramelo::raster {

// The row that splits the work of a pass into two halves, 1 .. height - 1 (height / 2 when
// there is no such row). `rowCost` holds the work by row as differences from row to row
// (height + 1 values).
int middleRow(const std::vector<double>& rowCost, int height);

// What a streamed pass took: `ready` seconds until the tree was worked out, the seconds spent
// on clearing the picture (both threads together), on drawing the items of the upper band (the
// caller's thread) and of the lower one (the second thread), and the seconds the second thread
// waited for items to come.
struct PassTimes {
    double ready = 0;
    double clear = 0;
    double drawUpper = 0;
    double drawLower = 0;
    bool clearing = true;  // the pass cleared the picture
    double waitLower = 0;
};

// The row at which the caller's thread, which first works out the tree and then clears and
// draws the upper band, and the second thread, which clears and draws the lower band as the
// batches come, are expected to end together, given how long the last pass took with its
// bands meeting at `current`. The estimated work by row is scaled, on each side of `current`,
// to what that band's drawing took: the estimates weigh kinds of items (thin curves, wide
// strokes, leaves) only roughly, and the two threads need not run as fast. The second thread
// is expected to wait for items as long as it did: it draws them only as the tree gives them,
// and much of a tree's lower band may come late. `current` is kept when nothing is better (no
// rows).
int plannedSplit(const std::vector<double>& rowCost, int height, int current,
                 const PassTimes& times);

}  // namespace ramelo::raster
