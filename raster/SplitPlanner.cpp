#include "raster/SplitPlanner.h"

#include <algorithm>
#include <limits>

namespace ramelo::raster {

int middleRow(const std::vector<double>& rowCost, int height) {
    if (height < 2 || rowCost.size() < static_cast<size_t>(height)) return height / 2;
    double total = 0;
    std::vector<double> row(static_cast<size_t>(height));
    double running = 0;
    for (int y = 0; y < height; ++y) {
        running += rowCost[y];
        row[y] = running;
        total += running;
    }
    double above = 0;
    for (int y = 0; y < height; ++y) {
        above += row[y];
        if (above >= total / 2) return std::clamp(y + 1, 1, height - 1);
    }
    return height / 2;
}

int plannedSplit(const std::vector<double>& rowCost, int height, int current,
                 const PassTimes& times) {
    if (height <= 0 || rowCost.size() < static_cast<size_t>(height)) return current;
    std::vector<double> above(static_cast<size_t>(height) + 1, 0.0);
    double running = 0;
    for (int y = 0; y < height; ++y) {
        running += rowCost[y];
        above[y + 1] = above[y] + running;
    }
    const double total = above[height];
    const double perRow = times.clearing ? times.clear / height : 0.0;
    // Seconds per unit of estimated work: on the whole, and on each side of the last split. A
    // band that held less than a twentieth of the estimate says too little of itself: it
    // takes the rate of the whole.
    const int at = std::clamp(current, 0, height);
    const double draw = times.drawUpper + times.drawLower;
    const double perCost = total > 0 ? draw / total : 0.0;
    const double upperCost = above[at], lowerCost = total - upperCost;
    const double enough = total / 20;
    const double perUpper = upperCost > enough ? times.drawUpper / upperCost : perCost;
    const double perLower = lowerCost > enough ? times.drawLower / lowerCost : perCost;
    // The drawing of rows 0 .. s - 1 at those rates.
    auto drawAbove = [&](int s) {
        return s <= at ? perUpper * above[s]
                       : perUpper * above[at] + perLower * (above[s] - above[at]);
    };
    const double drawAll = drawAbove(height);
    int best = current;
    double bestEnd = std::numeric_limits<double>::infinity();
    for (int s = 0; s <= height; ++s) {
        const double drawn = drawAbove(s);
        const double upper = times.ready + perRow * s + drawn;
        const double lower =
            std::max(times.waitLower + perRow * (height - s) + drawAll - drawn, times.ready);
        const double end = std::max(upper, lower);
        if (end < bestEnd) {
            bestEnd = end;
            best = s;
        }
    }
    return best;
}

}  // namespace ramelo::raster
