#pragma once

#include <QRect>
#include <QSize>
#include <vector>

namespace ramelo {

// Where a window whose outer frame is `frame` opens, given the usable areas of the screens.
// A frame whose title bar (the top `titleHeight` pixels) can be reached on some screen keeps
// its place exactly: a piece of the bar at least 48 pixels wide (or the whole bar, when it is
// narrower) and at least half its height lies on that screen. Otherwise the frame moves onto
// the nearest screen, as little as it must. Either way a frame larger than its screen shrinks
// to the screen, though never below `minimum`, and moves as little as it must to lie on it.
// Without screens nothing changes.
QRect placeOnScreens(const QRect& frame, const std::vector<QRect>& screens, int titleHeight,
                     QSize minimum = {0, 0});

}  // namespace ramelo
