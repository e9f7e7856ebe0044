#pragma once
// Coverage of a pen one pixel wide or less, computed apart from writing any pixel.

#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "raster/Geometry.h"

namespace ramelo::raster {

// A pen of one pixel or less, as QPainter's thin-line stroker draws it: one step per pixel
// along the major axis over the segment widened by half a pixel at each end (the end pixels
// partly covered), the line's position at each step shared between the two nearest pixels
// across. A segment of length 0 draws nothing.
// Hands every pixel of the picture rows top .. rowsEnd - 1 that it covers to plot(x, y, a),
// a the coverage 0..255 (0 possible), the pair of a step one after the other.
template <class Plot>
void thinLineCoverage(const QSize& pic, int top, int rowsEnd, double ax, double ay, double bx,
                      double by, Plot&& plot) {
    if (ax == bx && ay == by) return;
    // Like that stroker, first cut the segment to the picture widened by one pixel (two past
    // the far edges): where the cut moves the lower end, the steps move with it.
    const double xmin = -1, xmax = pic.width() + 1, ymin = -1, ymax = pic.height() + 1;
    auto cut = [](double& u1, double& v1, double& u2, double& v2, double lo, double hi) {
        if (u1 > u2) {
            std::swap(u1, u2);
            std::swap(v1, v2);
        }
        if (u2 < lo || u1 > hi) return false;
        if (u1 < lo) {
            v1 += (v2 - v1) / (u2 - u1) * (lo - u1);
            u1 = lo;
        }
        if (u2 > hi) {
            v2 += (v2 - v1) / (u2 - u1) * (hi - u2);
            u2 = hi;
        }
        return true;
    };
    if (!cut(ax, ay, bx, by, xmin, xmax) || !cut(ay, ax, by, bx, ymin, ymax)) return;
    const double dx = bx - ax;
    const double dy = by - ay;
    if (dx == 0 && dy == 0) return;
    const bool steep = std::fabs(dx) < std::fabs(dy);
    // Work in (major, minor) coordinates; the view's rows are y.
    const double a0 = steep ? ay : ax, b0 = steep ? by : bx;
    const double a1 = steep ? ax : ay;
    const double slope = steep ? dx / dy : dy / dx;
    const double lo = std::min(a0, b0) - 0.5;
    const double hi = std::max(a0, b0) + 0.5;
    const int W = pic.width();
    int first = ifloor((lo));
    int last = iceil((hi)) - 1;
    const int limit = steep ? rowsEnd - 1 : W - 1;
    first = std::max(first, steep ? top - 1 : -1);
    last = std::min(last, limit + 1);
    // The stroker reads the line's position one whole step apart from the point half a pixel
    // past the lower end's pixel boundary: at c + 1 when that end's fraction is below one
    // half, at c otherwise.
    const double start = std::min(a0, b0);
    const double shift = ifloor(start) - ifloor(start - 0.5);
    auto checked = [&](int major, int minor, uint32_t a) {
        const int x = steep ? minor : major;
        const int y = steep ? major : minor;
        if (a == 0 || x < 0 || x >= W || y < top || y >= rowsEnd) return;
        plot(x, y, a);
    };
    // The line's position at step c, its whole-pixel part (floor without a library call: m
    // lies within the widened picture after the cut) and its share of the farther pixel.
    auto position = [&](int c, int& n, uint32_t& far) {
        const double m = a1 + (c + shift - a0) * slope - 0.5;
        n = static_cast<int>(m) - (m < static_cast<int>(m) ? 1 : 0);
        far = static_cast<uint32_t>((m - n) * 255.0 + 0.5);
    };
    auto general = [&](int from, int to) {
        for (int c = from; c <= to; ++c) {
            const double cover = std::min(c + 1.0, hi) - std::max(static_cast<double>(c), lo);
            if (cover <= 0) continue;
            int n;
            uint32_t far;
            position(c, n, far);
            const uint32_t near = 255 - far;
            if (cover >= 1.0) {
                checked(c, n, near);
                checked(c, n + 1, far);
            } else {
                checked(c, n, static_cast<uint32_t>(near * cover));
                checked(c, n + 1, static_cast<uint32_t>(far * cover));
            }
        }
    };
    // A line whose every step has both its pixels in the band (the common case: a short one
    // well inside the picture) goes in one run without the checks: the position is monotonic
    // in the step, so its whole-pixel parts at the two ends bound all of them. A pixel given
    // nothing is left as it is either way.
    const int rowLo = steep ? 0 : top, rowHi = steep ? W - 1 : rowsEnd - 1;
    if (first >= (steep ? top : 0) && first <= last && last <= limit) {
        int n1, n2;
        uint32_t f1, f2;
        position(first, n1, f1);
        position(last, n2, f2);
        if (std::min(n1, n2) >= rowLo && std::max(n1, n2) + 1 <= rowHi) {
            // Only the end steps can be partly covered.
            auto step = [&](int c, bool end) __attribute__((always_inline)) {
                int n;
                uint32_t far;
                position(c, n, far);
                uint32_t nearA = 255 - far, farA = far;
                if (end) {
                    const double cover =
                        std::max(std::min(c + 1.0, hi) - std::max(static_cast<double>(c), lo), 0.0);
                    nearA = static_cast<uint32_t>(nearA * cover);
                    farA = static_cast<uint32_t>(farA * cover);
                }
                if (steep) {
                    plot(n, c, nearA);
                    plot(n + 1, c, farA);
                } else {
                    plot(c, n, nearA);
                    plot(c, n + 1, farA);
                }
            };
            step(first, true);
            for (int c = first + 1; c < last; ++c) step(c, false);
            if (last > first) step(last, true);
            return;
        }
    }
    // Otherwise the steps wholly within the line (cover 1) whose two pixels are certainly in
    // the band go without the checks, the others with them.
    int fa = std::max({first, iceil(lo), steep ? top : 0});
    int fb = std::min({last, ifloor(hi) - 1, steep ? rowsEnd - 1 : W - 1});
    if (fa <= fb) {
        int n1, n2;
        uint32_t f1, f2;
        position(fa, n1, f1);
        position(fb, n2, f2);
        const int lowest = std::min(n1, n2), highest = std::max(n1, n2) + 1;
        if (lowest < rowLo || highest > rowHi) fb = fa - 1;
    }
    if (fa > fb) {
        general(first, last);
        return;
    }
    general(first, fa - 1);
    for (int c = fa; c <= fb; ++c) {
        int n;
        uint32_t far;
        position(c, n, far);
        if (steep) {
            plot(n, c, 255 - far);
            plot(n + 1, c, far);
        } else {
            plot(c, n, 255 - far);
            plot(c, n + 1, far);
        }
    }
    general(fb + 1, last);
}

}  // namespace ramelo::raster
