/*
 * Turns full frames into palette indices and hands giflib only the part of each that differs from
 * the frame before. The constructor fixes size and palette; addFrame() opens the GIF at the first
 * frame, then either matches and writes on the spot or queues the matching on workers_ and lets
 * writeWaiting() write from the front of waiting_. The file, previous_ and frames_ are touched
 * only on the calling thread, while the tasks just read the palette, the size and indexOf_.
 * finish() comes last: it drains the queue and closes the file.
 */
#include "export/GifAnimation.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>

#include "export/ChangedArea.h"
#include "export/GifSupport.h"
#include "export/GifWriter.h"
#include "export/ImageConversion.h"

namespace ramelo {

namespace {

constexpr int kMaxGifSide = 65535;
// The frames waiting for giflib hold this many bytes at most (one frame at least): giflib's
// own work and the drawing of the frames take most of the time, so a frame or two matched
// ahead is what pays (measured at 3840 x 2160: some 15 % less time; at 1920 x 1080 none).
constexpr int64_t kFramesAheadBytes = int64_t(24) << 20;

GifFileType* handle(void* gif) {
    return static_cast<GifFileType*>(gif);
}

// The NETSCAPE2.0 application block that makes viewers loop the animation for ever.
bool putLoopForever(GifFileType* gif) {
    static const GifByteType id[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};  // sub-block 1: loop count 0, for ever
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof id, id) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

GifAnimation::GifAnimation(QIODevice& device, const QImage& fitTo, int threads) : device_(device) {
    if (fitTo.isNull() || fitTo.width() > kMaxGifSide || fitTo.height() > kMaxGifSide) {
        failed_ = true;
        return;
    }
    width_ = fitTo.width();
    height_ = fitTo.height();
    palette_ = reduceColours(fitTo).palette;
    failed_ = palette_.empty();
    for (size_t i = 0; i < palette_.size(); ++i) {
        indexOf_.insert(palette_[i], uint8_t(i));
    }
    const int n = threads > 0 ? threads : machineWorkers();
    if (n > 1) {
        // A frame waiting takes its picture and, once matched, a byte a pixel.
        const int64_t frameBytes = int64_t(width_) * height_ * 5;
        // 1920 x 1080 needs 10,368,000 bytes a frame, so 2 fit in 25,165,824; 3840 x 2160 needs
        // 41,472,000, which gives 0 and is raised to 1. Small pictures stop at n + 2. The line
        // below starts no more workers than frames ahead.
        ahead_ = size_t(std::clamp<int64_t>(kFramesAheadBytes / frameBytes, 1, n + 2));
        workers_ = std::make_unique<TaskQueue>(std::min<int>(n, int(ahead_)), int(ahead_));
    }
}

GifAnimation::~GifAnimation() {
    // Tasks reach the palette and the size through `this`, so the workers go before anything else.
    // A GIF that finish() has not closed is still closed on the device, which must therefore
    // outlive this object.
    workers_.reset();
    if (gif_) {
        int error = 0;
        EGifCloseFile(handle(gif_), &error);
    }
}

uint8_t GifAnimation::nearest(uint32_t rgb, QHash<uint32_t, uint8_t>& cache) const {
    const auto found = cache.constFind(rgb);
    if (found != cache.constEnd()) {
        return *found;
    }
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    size_t best = 0;
    int bestDistance = INT_MAX;
    for (size_t i = 0; i < palette_.size(); ++i) {
        const int dr = r - int(palette_[i] >> 16 & 0xFF);
        const int dg = g - int(palette_[i] >> 8 & 0xFF);
        const int db = b - int(palette_[i] & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison gives a tie to the lower index: 0x010101 lies at distance 3 from
        // both 0x000000 and 0x020202 and takes whichever stands first in the palette.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    cache.insert(rgb, uint8_t(best));
    return uint8_t(best);
}

std::vector<uint8_t> GifAnimation::indicesOf(const QImage& frame,
                                             QHash<uint32_t, uint8_t>& cache) const {
    const QImage rgb = convertedOnThisThread(frame, QImage::Format_RGB32);
    if (rgb.isNull()) throw std::bad_alloc();
    const size_t w = size_t(width_);
    std::vector<uint8_t> indices(w * size_t(height_));
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        uint8_t* out = indices.data() + size_t(y) * w;
        uint32_t last = 0;
        uint8_t lastIndex = 0;
        for (int x = 0; x < width_; ++x) {
            const uint32_t c = row[x] & 0xFFFFFFu;
            // Runs of one colour skip the hash lookup. The x == 0 test is needed because `last`
            // starts as black without having been looked up.
            if (x == 0 || c != last) {
                last = c;
                lastIndex = nearest(c, cache);
            }
            out[x] = lastIndex;
        }
    }
    return indices;
}

bool GifAnimation::start() {
    const gif::ColourMap map = gif::colourMap(palette_);
    int error = 0;
    GifFileType* gif = map ? EGifOpen(&device_, gif::writeToDevice, &error) : nullptr;
    if (!gif) {
        return false;
    }
    // Stored before the header is written, so that the destructor closes the handle if a step
    // below fails.
    gif_ = gif;
    EGifSetGifVersion(gif, true);  // GIF89a: the animation's extensions need it
    return EGifPutScreenDesc(gif, width_, height_, 8, 0, map.get()) == GIF_OK &&
           putLoopForever(gif);
}

bool GifAnimation::addFrame(const QImage& frame, int durationMs) {
    if (failed_ || frame.width() != width_ || frame.height() != height_ || (!gif_ && !start())) {
        failed_ = true;
        return false;
    }
    if (!workers_) {
        try {
            // With no workers, indexOf_ itself is the cache and keeps the colours matched in
            // earlier frames.
            return writeFrame(indicesOf(frame, indexOf_), durationMs);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return false;
        }
    }
    // Each frame is matched with a cache of its own, starting from the palette: the nearest
    // entry of a colour is the same whoever looks it up.
    auto promise = std::make_shared<std::promise<std::vector<uint8_t>>>();
    // Queued before the task is given, which keeps waiting_ in frame order whatever order the
    // tasks end in. If give() throws, the entry stays behind, but failed_ keeps writeWaiting()
    // from reading it.
    waiting_.push_back({promise->get_future(), durationMs});
    try {
        workers_->give([this, frame, promise] {
            try {
                QHash<uint32_t, uint8_t> cache = indexOf_;
                promise->set_value(indicesOf(frame, cache));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
    } catch (...) {
        failed_ = true;
        return false;
    }
    return writeWaiting(ahead_);
}

bool GifAnimation::writeWaiting(size_t keep) {
    // Goes on while too many frames wait, when get() blocks on the oldest, or while the oldest is
    // ready and costs no waiting. With keep = 2 and 3 waiting, the first is written in any case,
    // the second only if already matched; keep = 0 empties the queue. get() rethrows what stopped
    // a task, and std::bad_alloc becomes failed_.
    while (!failed_ && !waiting_.empty() &&
           (waiting_.size() > keep || waiting_.front().indices.wait_for(std::chrono::seconds(0)) ==
                                          std::future_status::ready)) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        try {
            if (!writeFrame(next.indices.get(), next.durationMs)) return false;
        } catch (const std::bad_alloc&) {
            failed_ = true;
        }
    }
    return !failed_;
}

bool GifAnimation::writeFrame(std::vector<uint8_t> current, int durationMs) {
    const size_t w = size_t(width_);
    // The rectangle that changed; the first frame is whole, an unchanged one a single pixel.
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (previous_.size() == current.size()) {
        const QRect changed = changedArea(
            width_, height_, [&](int y) { return previous_.data() + size_t(y) * w; },
            [&](int y) { return current.data() + size_t(y) * w; });
        if (changed.isNull()) {
            // Redrawing pixel (0, 0) with the index it already has changes nothing in the picture
            // but gives this frame's delay an image to belong to.
            left = right = top = bottom = 0;
        } else {
            left = changed.left();
            right = changed.right();
            top = changed.top();
            bottom = changed.bottom();
        }
    }

    GraphicsControlBlock control;
    // The next frame covers only its changed rectangle, so this one has to stay on screen beneath
    // it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // 33 ms becomes 3 hundredths, 35 ms becomes 4, and 0 is raised to 1; 65535 is the most the
    // 16-bit field holds.
    control.DelayTime = int(std::clamp<int64_t>((int64_t(durationMs) + 5) / 10, 1, 65535));
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);

    GifFileType* gif = handle(gif_);
    bool ok =
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
        EGifPutImageDesc(gif, left, top, right - left + 1, bottom - top + 1, false, nullptr) ==
            GIF_OK;
    for (int y = top; ok && y <= bottom; ++y) {
        ok = EGifPutLine(gif, current.data() + size_t(y) * w + size_t(left), right - left + 1) ==
             GIF_OK;
    }
    if (!ok) {
        failed_ = true;
        return false;
    }
    previous_.swap(current);
    ++frames_;
    return true;
}

bool GifAnimation::finish() {
    if (!gif_) {
        return false;
    }
    writeWaiting(0);
    int error = 0;
    // Closed even if a frame failed, since this also frees the handle; gif_ is then cleared so
    // that the destructor does not close it again.
    const bool closed = EGifCloseFile(handle(gif_), &error) == GIF_OK;
    gif_ = nullptr;
    return closed && !failed_ && frames_ > 0;
}

}  // namespace ramelo
