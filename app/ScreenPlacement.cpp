#include "app/ScreenPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ramelo {

namespace {

constexpr int kGrip = 48;  // pixels of title bar that the pointer can take hold of

bool reachable(const QRect& titleBar, const QRect& screen) {
    const QRect piece = titleBar & screen;
    return !piece.isEmpty() && piece.width() >= std::min(kGrip, titleBar.width()) &&
           2 * piece.height() >= titleBar.height();
}

// Squared gap between two rectangles along each axis; 0 when they overlap.
int64_t gap(const QRect& a, const QRect& b) {
    const int64_t dx =
        std::max<int64_t>({0, int64_t(b.left()) - a.right(), int64_t(a.left()) - b.right()});
    const int64_t dy =
        std::max<int64_t>({0, int64_t(b.top()) - a.bottom(), int64_t(a.top()) - b.bottom()});
    return dx * dx + dy * dy;
}

int64_t overlap(const QRect& a, const QRect& b) {
    const QRect i = a & b;
    return i.isEmpty() ? 0 : int64_t(i.width()) * i.height();
}

// Moves [start, start + length) into [lo, lo + room) as little as it must; when it is longer
// than the room it starts at lo.
int clampInto(int start, int length, int lo, int room) {
    if (length >= room) {
        return lo;
    }
    return std::clamp(start, lo, lo + room - length);
}

}  // namespace

QRect placeOnScreens(const QRect& frame, const std::vector<QRect>& screens, int titleHeight,
                     QSize minimum) {
    const QRect titleBar(frame.left(), frame.top(), std::max(1, frame.width()),
                         std::max(1, titleHeight));
    const QRect* home = nullptr;
    int64_t nearestGap = std::numeric_limits<int64_t>::max();
    int64_t nearestOverlap = -1;
    bool reached = false;
    for (const QRect& screen : screens) {
        if (screen.isEmpty()) {
            continue;
        }
        if (reachable(titleBar, screen)) {
            home = &screen;
            reached = true;
            break;
        }
        const int64_t g = gap(titleBar, screen);
        const int64_t o = overlap(frame, screen);
        if (g < nearestGap || (g == nearestGap && o > nearestOverlap)) {
            home = &screen;
            nearestGap = g;
            nearestOverlap = o;
        }
    }
    if (!home) {
        return frame;
    }
    const bool fits = frame.width() <= home->width() && frame.height() <= home->height();
    if (reached && fits) {
        return frame;
    }
    const int w =
        std::max(std::min(frame.width(), home->width()), std::min(frame.width(), minimum.width()));
    const int h = std::max(std::min(frame.height(), home->height()),
                           std::min(frame.height(), minimum.height()));
    if (reached && w == frame.width() && h == frame.height()) {
        return frame;  // no smaller than the minimum, and already where the user put it
    }
    return {clampInto(frame.left(), w, home->left(), home->width()),
            clampInto(frame.top(), h, home->top(), home->height()), w, h};
}

}  // namespace ramelo
