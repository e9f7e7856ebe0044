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
    const double perCost = total > 0 ? times.draw / total : 0.0;
    int best = current;
    double bestEnd = std::numeric_limits<double>::infinity();
    for (int s = 0; s <= height; ++s) {
        const double upper = times.ready + perRow * s + perCost * above[s];
        const double lower =
            std::max(perRow * (height - s) + perCost * (total - above[s]), times.ready);
        const double end = std::max(upper, lower);
        if (end < bestEnd) {
            bestEnd = end;
            best = s;
        }
    }
    return best;
}

}  // namespace ramelo::raster
