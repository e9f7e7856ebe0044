#pragma once
// The rectangle in which one frame of an animation differs from the one before. Internal to
// export/.

#include <QRect>
#include <algorithm>

namespace ramelo {

// The smallest rectangle holding every pixel in which two pictures of `width` x `height`
// differ, their rows given by rowA(y) and rowB(y) (pointers to `width` pixels each); a null
// rectangle when they are the same.
template <typename RowA, typename RowB>
QRect changedArea(int width, int height, RowA rowA, RowB rowB) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* a = rowA(y);
        const auto* b = rowB(y);
        if (std::equal(a, a + width, b)) continue;
        int x0 = 0;
        while (a[x0] == b[x0]) ++x0;
        int x1 = width - 1;
        while (a[x1] == b[x1]) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace ramelo
