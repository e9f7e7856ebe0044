#pragma once
// Where the two bands of a pass meet, as pure functions of the pass's work by row.

#include <vector>

namespace ramelo::raster {

// The row that splits the work of a pass into two halves, 1 .. height - 1 (height / 2 when
// there is no such row). `rowCost` holds the work by row as differences from row to row
// (height + 1 values).
int middleRow(const std::vector<double>& rowCost, int height);

// What a streamed pass took: `ready` seconds until the tree was worked out, and the seconds
// spent on clearing the picture and on drawing its items (both threads together).
struct PassTimes {
    double ready = 0;
    double clear = 0;
    double draw = 0;
    bool clearing = true;  // the pass cleared the picture
};

// The row at which the caller's thread, which first works out the tree and then clears and
// draws the upper band, and the second thread, which clears and draws the lower band as the
// batches come, are expected to end together, given how long the last pass took. `current` is
// kept when nothing is better (no rows).
int plannedSplit(const std::vector<double>& rowCost, int height, int current,
                 const PassTimes& times);

}  // namespace ramelo::raster
