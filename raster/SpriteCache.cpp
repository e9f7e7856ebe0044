#include "raster/SpriteCache.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "raster/Geometry.h"
#include "raster/PlainPainter.h"

namespace ramelo::raster {

// The bits of every field, mixed by multiplying rather than hashing each double byte by byte
// (looking leaves up takes a fifth of the time of turning a tree's operations into items). Keys
// that compare equal hash alike: 0 and -0 count as one value.
size_t SpriteKeyHash::operator()(const SpriteKey& k) const {
    auto bits = [](double v) { return v == 0 ? uint64_t{0} : std::bit_cast<uint64_t>(v); };
    uint64_t h = (uint64_t{k.argb} << 32 | k.argb2) ^ static_cast<uint64_t>(k.kind);
    for (double v : {k.rx, k.ry, k.rx2, k.ry2, k.width, k.fx, k.fy}) {
        h = (h ^ bits(v)) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    return static_cast<size_t>(h);
}

void SpriteCache::startPass() {
    if (sprites_.size() >= kMax) {
        sprites_.clear();
        recentCount_ = 0;
    }
}

const Stamp* SpriteCache::lookUp(const SpriteKey& key, double extent) {
    SpriteKey shape = key;
    shape.fx = shape.fy = 0;
    if (!(shape == lastShape_)) {
        lastShape_ = shape;
        recentCount_ = recentNext_ = 0;
    }
    auto remember = [&](const Stamp* image) {
        recent_[recentNext_] = Recent{key.fx, key.fy, image};
        recentNext_ = (recentNext_ + 1) % recent_.size();
        recentCount_ = std::max(recentCount_, recentNext_ == 0 ? recent_.size() : recentNext_);
        return image;
    };
    auto it = sprites_.find(key);
    if (it != sprites_.end()) return remember(&it->second);
    if (sprites_.size() >= kMax) return nullptr;
    // Widened to whole groups of four pixels (transparent, so they leave the picture as it
    // is): the blit then has no pixel-by-pixel tail.
    const int w = (static_cast<int>(std::ceil(key.fx + extent)) + 1 + 3) & ~3;
    const int h = static_cast<int>(std::ceil(key.fy + extent)) + 1;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0u);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (key.kind != 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(key.argb));
        painter.drawEllipse(QPointF(key.fx, key.fy), key.rx, key.ry);
    }
    if (key.kind != 0) {
        painter.setPen(roundPen(key.kind == 1 ? key.argb : key.argb2, key.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(key.fx, key.fy), key.rx2, key.ry2);
    }
    painter.end();
    return remember(&sprites_.emplace(key, Stamp(std::move(img))).first->second);
}

}  // namespace ramelo::raster
