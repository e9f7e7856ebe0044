#include "raster/CapsuleCoverage.h"

#include "raster/Clip.h"

namespace ramelo::raster {

CapsuleShape CapsuleCoverage::clipped(double ax, double ay, double bx, double by, double R,
                                      const QSize& pic, bool& empty) {
    const Box box = pictureBox(pic, R + kClipMargin);
    if (!box.contains(ax, ay) || !box.contains(bx, by)) {
        // Only what can reach the picture is kept; its new ends lie on the bound, farther than
        // the reach from every pixel, so their caps add nothing.
        empty = !clipSegment(ax, ay, bx, by, box);
    }
    return CapsuleShape(ax, ay, bx, by, R);
}

CapsuleCoverage::CapsuleCoverage(double ax, double ay, double bx, double by, double r,
                                 const QSize& pic)
    : shape_(clipped(ax, ay, bx, by, r + 0.5, pic, empty_)), width_(pic.width()) {
    full_ = shape_.R - 1;
    innerR_ = full_ - kInnerMargin;
    inner_ = innerR_ >= 2;
    body_ = shape_.len > 0;
    // Along the segment the distance of a centre is its distance across, linear in x; only
    // beyond the ends is it the distance to the end point.
    ux_ = body_ ? shape_.dx / shape_.len : 0.0;
    uy_ = body_ ? shape_.dy / shape_.len : 0.0;
}

}  // namespace ramelo::raster
