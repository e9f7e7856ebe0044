#pragma once
// Pre-rendered leaves and discs, one image per shape and sub-pixel offset, kept between
// passes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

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
    // (kind 0), an outlined one (kind 1) or a leaf (kind 2: filled with argb at rx, ry, then
    // outlined with argb2 at rx2, ry2). Null when a new image would overfill the cache.
    const Stamp* find(SpriteKey key, double cx, double cy, int& ix, int& iy);

  private:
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
