#pragma once
// Pre-rendered leaves and discs, one image per shape and sub-pixel offset, kept between
// passes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "raster/Geometry.h"
#include "raster/Stamp.h"

namespace ramelo::raster {

struct SpriteKey {
    int kind;  // 0 filled ellipse, 1 outlined ellipse, 2 both (a leaf: filled, then outlined)
    uint32_t argb, argb2;  // fill (or outline) colour; the outline colour of a leaf
    double rx, ry, rx2, ry2, width, fx, fy;
    bool operator==(const SpriteKey&) const = default;
};

struct SpriteKeyHash {
    size_t operator()(const SpriteKey& k) const;
};

class SpriteCache {
  public:
    // Images kept between passes, at most.
    static constexpr size_t kMax = 4096;

    // A new pass: images handed out stay valid until the pass ends, so the cache is only
    // emptied here, when full.
    void startPass();

    // The pre-rendered shape centred at (cx, cy) and where its image goes: a filled ellipse
    // (kind 0: argb at rx, ry), an outlined one (kind 1: argb at rx2, ry2 with a pen of
    // `width`) or a leaf (kind 2: filled with argb at rx, ry, then outlined with argb2 at rx2,
    // ry2); the fields a kind does not use are 0. Null when a new image would overfill the
    // cache.
    // The shape comes as single values, inline, so that the look-up of the last shape works in
    // registers: a key its caller had just stored field by field and read back in wider loads
    // would have to wait for those stores to reach the cache, and they for every store before
    // them (the items going to memory the other thread read in the last pass).
    [[gnu::always_inline]] const Stamp* find(int kind, uint32_t argb, uint32_t argb2, double rx,
                                             double ry, double rx2, double ry2, double width,
                                             double cx, double cy, int& ix, int& iy) {
        double extent = kind == 1 ? 0.0 : std::max(rx, ry);
        if (kind != 0) extent = std::max(extent, std::max(rx2, ry2) + width / 2);
        extent += 1.0;
        ix = ifloor(cx - extent);
        iy = ifloor(cy - extent);
        const double fx = cx - ix;
        const double fy = cy - iy;
        const SpriteKey& last = lastShape_;
        if (kind == last.kind && argb == last.argb && argb2 == last.argb2 && rx == last.rx &&
            ry == last.ry && rx2 == last.rx2 && ry2 == last.ry2 && width == last.width) {
            for (size_t i = 0; i < recentCount_; ++i)
                if (recent_[i].fx == fx && recent_[i].fy == fy) return recent_[i].image;
        }
        return lookUp(SpriteKey{kind, argb, argb2, rx, ry, rx2, ry2, width, fx, fy}, extent);
    }

  private:
    const Stamp* lookUp(const SpriteKey& key, double extent);

    std::unordered_map<SpriteKey, Stamp, SpriteKeyHash> sprites_;  // nodes stay put
    // The last shape looked up (its key with no offset) and the images of its latest
    // sub-pixel offsets: leaves of one colour and size are mostly at a few offsets.
    SpriteKey lastShape_{};
    struct Recent {
        double fx, fy;
        const Stamp* image;
    };
    std::array<Recent, 8> recent_{};
    size_t recentCount_ = 0, recentNext_ = 0;
};

}  // namespace ramelo::raster
