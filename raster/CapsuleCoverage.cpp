#include "raster/CapsuleCoverage.h"

#include "raster/CapsuleKernels.h"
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
    blocks_ = simdLevel() >= SimdLevel::Avx2 && !empty_;
}

int CapsuleCoverage::block(int y0, int y1, uint8_t* cov) const {
#ifdef RAMELO_X86_KERNELS
    const capsule::BlockStroke k{shape_.ax,
                                 shape_.ay,
                                 ux_,
                                 uy_,
                                 static_cast<float>(shape_.len),
                                 static_cast<float>(shape_.dx),
                                 static_cast<float>(shape_.dy),
                                 static_cast<float>(shape_.R),
                                 body_};
    const bool narrow = blockRight() - blockLeft() < 8;
    if (simdLevel() >= SimdLevel::Avx512)
        capsule::blockAvx512(k, blockLeft(), y0, y1, narrow, cov);
    else
        capsule::blockAvx2(k, blockLeft(), y0, y1, narrow, cov);
    if (narrow) return 8;
#else
    (void)y0;
    (void)y1;
    (void)cov;
#endif
    return kBlockColumns;
}

}  // namespace ramelo::raster
