#pragma once

#include <QRegion>
#include <QSize>
#include <optional>

#include "tree/DisplayList.h"

namespace ramelo {

// Where a pass can have drawn into its picture of `size` pixels: for each band of rows, the
// columns from the leftmost to the rightmost pixel any of its operations may reach (a stroke's
// hull with half its pen and a margin for antialiasing and whole-pixel placement). Two passes
// onto the same background differ at most within the union of their areas. Empty when the pass
// drew nothing; none when its reach is unknown (a coordinate that is not finite).
std::optional<QRegion> drawnArea(const DisplayList& pass, QSize size);

}  // namespace ramelo
