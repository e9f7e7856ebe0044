/*
 * Turns a list of drawing operations into a region made of at most one rectangle per band of rows.
 * One pass over the operations boxes each shape, widens the box by the current pen and stretches
 * the column extent of the bands it touches; a second loop turns those extents into rectangles.
 * Operations must be read in order, since a stroke setting governs the shapes after it.
 */
#include "app/DrawnArea.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ramelo {

namespace {

// Rows are gathered in bands of this many: a few dozen rectangles for a picture.
constexpr int kBandRows = 16;
// Beyond half the pen: antialiased edges and shapes placed at whole pixels.
constexpr float kMargin = 2.0f;

struct Box {
    float left, top, right, bottom;
};

}  // namespace

std::optional<QRegion> drawnArea(const DisplayList& pass, QSize size) {
    if (size.isEmpty()) {
        return QRegion();
    }
    // Rounds up so a partial band counts: a height of 50 gives 65 / 16 = 4 bands, the last holding
    // rows 48 and 49.
    const int bands = (size.height() + kBandRows - 1) / kBandRows;
    // Inverted extents mark a band as untouched, and the first shape to reach it replaces both
    // ends.
    std::vector<float> left(static_cast<size_t>(bands), INFINITY);
    std::vector<float> right(static_cast<size_t>(bands), -INFINITY);
    float pen = pass.startWidth;
    for (const DrawOp& op : pass.ops) {
        Box box{};
        switch (op.kind) {
            case DrawOp::Kind::SetStroke:
                pen = op.thickness;
                continue;
            case DrawOp::Kind::Reset:
            case DrawOp::Kind::SetFill:
                continue;
            case DrawOp::Kind::Line:
            case DrawOp::Kind::Cubic: {
                // A cubic lies within the hull of its control points.
                const int points = op.kind == DrawOp::Kind::Line ? 2 : 4;
                // Checked before the min and max below, which would silently drop a NaN because
                // comparisons with it are false.
                for (int i = 0; i < points; ++i) {
                    if (!std::isfinite(op.p[i].x) || !std::isfinite(op.p[i].y)) {
                        return std::nullopt;
                    }
                }
                box = {op.p[0].x, op.p[0].y, op.p[0].x, op.p[0].y};
                for (int i = 1; i < points; ++i) {
                    box.left = std::min(box.left, op.p[i].x);
                    box.right = std::max(box.right, op.p[i].x);
                    box.top = std::min(box.top, op.p[i].y);
                    box.bottom = std::max(box.bottom, op.p[i].y);
                }
                break;
            }
            case DrawOp::Kind::FillEllipse:
            case DrawOp::Kind::DrawEllipse:
                box = {std::min(op.rect.left, op.rect.right), std::min(op.rect.top, op.rect.bottom),
                       std::max(op.rect.left, op.rect.right), std::max(op.rect.top, op.rect.bottom)};
                break;
        }
        // A pen of 3 gives 1.5 + 2 = 3.5 pixels on each side. Fills are widened too, which can
        // only enlarge the area.
        const float reach = (std::isfinite(pen) ? std::abs(pen) : 0.0f) / 2 + kMargin;
        if (!std::isfinite(box.left) || !std::isfinite(box.top) || !std::isfinite(box.right) ||
            !std::isfinite(box.bottom) || !std::isfinite(pen)) {
            return std::nullopt;
        }
        box.left -= reach;
        box.top -= reach;
        box.right += reach;
        box.bottom += reach;
        // Must come before the clamping below, which would pull an outside shape onto an edge
        // band.
        if (box.right < 0 || box.bottom < 0 || box.left >= size.width() ||
            box.top >= size.height()) {
            continue;  // wholly outside the picture
        }
        const float height = static_cast<float>(size.height());
        // With a height of 48, a bottom clamped to 48 gives index 3, one past the last band, hence
        // the limit on `last`.
        const int first = static_cast<int>(std::clamp(box.top, 0.0f, height)) / kBandRows;
        const int last =
            std::min(bands - 1, static_cast<int>(std::clamp(box.bottom, 0.0f, height)) / kBandRows);
        for (int b = first; b <= last; ++b) {
            left[static_cast<size_t>(b)] = std::min(left[static_cast<size_t>(b)], box.left);
            right[static_cast<size_t>(b)] = std::max(right[static_cast<size_t>(b)], box.right);
        }
    }
    QRegion area;
    for (int b = 0; b < bands; ++b) {
        const float l = left[static_cast<size_t>(b)];
        const float r = right[static_cast<size_t>(b)];
        if (l > r) {
            continue;
        }
        const float width = static_cast<float>(size.width());
        const int x0 = static_cast<int>(std::floor(std::clamp(l, 0.0f, width)));
        // Extents 3.2 to 7.5 give x0 = 3 and x1 = 9, so columns 3 to 8.
        const int x1 = std::min(size.width(), static_cast<int>(std::ceil(std::clamp(r, 0.0f, width))) + 1);
        const int y0 = b * kBandRows;
        const int y1 = std::min(size.height(), y0 + kBandRows);
        if (x1 > x0) {
            area += QRect(x0, y0, x1 - x0, y1 - y0);
        }
    }
    return area;
}

}  // namespace ramelo
