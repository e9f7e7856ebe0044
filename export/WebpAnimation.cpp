#include "export/WebpAnimation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <QIODevice>
#include <QImage>
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "export/ChangedArea.h"
#include "export/ImageConversion.h"
#include "export/WorkerPool.h"

namespace ramelo {

namespace {

// Frames given and not yet encoded take this much memory at most (but at least one frame is
// always under way). Each takes about six times its picture: the picture, the rectangle's
// copies and libwebp's lossless encoder (measured at 1920 x 1080: some 46 MB a frame).
constexpr int64_t kFramesInFlightBytes = int64_t(160) << 20;
constexpr int64_t kBytesPerFrameInFlight = 6;

// One lossless frame as the muxer takes it.
struct EncodedFrame {
    std::vector<uint8_t> webp;  // a single-image WebP file of the frame's rectangle
    int x = 0;
    int y = 0;
    bool blend = false;
    bool same = false;  // the same as the frame before: nothing to add
    int durationMs = 1;
};

QImage argbOf(const QImage& frame) {
    // Unpremultiplied 0xAARRGGBB, which is B, G, R, A in memory on a little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    QImage argb = convertedOnThisThread(frame, QImage::Format_ARGB32);
    if (argb.isNull()) throw std::bad_alloc();
    return argb;
}

// The frame in a format whose pixels can be compared word by word: as it is when it is one of
// the 32-bit ARGB formats (two premultiplied pixels that are equal are equal unpremultiplied
// too), otherwise unpremultiplied.
QImage comparable(const QImage& frame) {
    switch (frame.format()) {
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_ARGB32:
            return frame;
        default:
            return argbOf(frame);
    }
}

const uint32_t* rowOf(const QImage& image, int y) {
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y));
}

// Encodes `frame` as the rectangle in which it differs from `previous` (the whole of it when
// there is none before it): its left and top edges on even pixels, as WebP places frames.
// Where every changed pixel is opaque, the unchanged ones inside the rectangle are made clear
// and the frame is blended over the one before; otherwise the rectangle replaces what lies
// under it.
void encodeFrame(const QImage& frame, const QImage& previous, const WebPConfig& config,
                 EncodedFrame& out) {
    const QImage cur = comparable(frame);
    const QImage before = previous.isNull()                   ? QImage()
                          : previous.format() == cur.format() ? previous
                                                              : argbOf(previous);
    const int width = cur.width();
    int left = 0, top = 0, right = width - 1, bottom = cur.height() - 1;
    if (!before.isNull()) {
        const QRect changed = changedArea(
            width, cur.height(), [&](int y) { return rowOf(cur, y); },
            [&](int y) { return rowOf(before, y); });
        if (changed.isNull()) {
            out.same = true;
            return;
        }
        left = changed.left() & ~1;
        top = changed.top() & ~1;
        right = changed.right();
        bottom = changed.bottom();
    }
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    // The rectangle's pixels unpremultiplied, as Qt converts them.
    const QImage rect = argbOf(cur.copy(left, top, w, h));
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    bool changesOpaque = !before.isNull();
    for (int y = 0; y < h; ++y) {
        const uint32_t* a = rowOf(cur, top + y) + left;
        const uint32_t* b = before.isNull() ? nullptr : rowOf(before, top + y) + left;
        const uint32_t* c = rowOf(rect, y);
        uint32_t* dst = pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const bool same = b && a[x] == b[x];
            dst[x] = same ? 0u : c[x];
            if (!same && c[x] < 0xFF000000u) changesOpaque = false;
        }
    }
    if (!changesOpaque) {  // the rectangle as it is, to replace what lies under it
        for (int y = 0; y < h; ++y) {
            std::copy_n(rowOf(rect, y), w, pixels.data() + size_t(y) * size_t(w));
        }
    }
    out.x = left;
    out.y = top;
    out.blend = changesOpaque;

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) throw std::runtime_error("libwebp's version does not match");
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok =
        WebPPictureImportBGRA(&picture, reinterpret_cast<const uint8_t*>(pixels.data()), w * 4) &&
        WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    if (ok) out.webp.assign(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    if (!ok) throw std::runtime_error("the WebP encoder failed");
}

struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

}  // namespace

struct WebpAnimation::Private {
    WebPConfig config;
    int width = 0;
    int height = 0;
    bool failed = false;
    int frames = 0;
    // Lossy: libwebp's animation encoder.
    WebPAnimEncoder* encoder = nullptr;
    int timestamp = 0;  // milliseconds
    // Lossless: the frames encoded on the workers.
    std::unique_ptr<TaskQueue> workers;
    std::vector<std::unique_ptr<EncodedFrame>> encoded;
    QImage previous;
};

WebpAnimation::WebpAnimation(int width, int height, int quality, int threads) : d_(new Private) {
    d_->width = width;
    d_->height = height;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&d_->config)) {
        d_->failed = true;
        return;
    }
    options.anim_params.loop_count = 0;  // for ever
    options.anim_params.bgcolor = 0x00000000;
    if (quality < 0) {
        d_->config.lossless = 1;
        d_->config.exact = 1;
    } else {
        d_->config.quality = float(std::min(quality, 100));
    }
    if (width < 1 || height < 1 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION ||
        !WebPValidateConfig(&d_->config)) {
        d_->failed = true;
        return;
    }
    if (quality < 0) {
        const int n = threads > 0 ? threads : machineWorkers();
        const int64_t frameBytes = int64_t(width) * height * 4 * kBytesPerFrameInFlight;
        const int64_t byMemory = std::max<int64_t>(1, kFramesInFlightBytes / frameBytes);
        // No more threads than frames in flight: each thread's allocator keeps what its
        // encodes took.
        const int inFlight = int(std::min<int64_t>(n + 2, byMemory));
        d_->workers = std::make_unique<TaskQueue>(std::min(n, inFlight), inFlight);
        return;
    }
    d_->encoder = WebPAnimEncoderNew(width, height, &options);
    d_->failed = d_->encoder == nullptr;
}

WebpAnimation::~WebpAnimation() {
    d_->workers.reset();  // waits for the frames under way, which write into `encoded`
    if (d_->encoder) WebPAnimEncoderDelete(d_->encoder);
    delete d_;
}

bool WebpAnimation::addFrame(const QImage& frame, int durationMs) {
    if (d_->failed || frame.width() != d_->width || frame.height() != d_->height) {
        d_->failed = true;
        return false;
    }
    if (d_->workers) {
        d_->encoded.push_back(std::make_unique<EncodedFrame>());
        EncodedFrame* out = d_->encoded.back().get();
        out->durationMs = std::max(durationMs, 1);
        const WebPConfig* config = &d_->config;
        try {
            d_->workers->give([frame, previous = d_->previous, config, out] {
                encodeFrame(frame, previous, *config, *out);
            });
        } catch (...) {  // an earlier frame failed
            d_->failed = true;
            return false;
        }
        d_->previous = frame;
        ++d_->frames;
        return true;
    }
    const QImage argb = convertedOnThisThread(frame, QImage::Format_ARGB32);
    WebPPicture picture;
    if (argb.isNull() || !WebPPictureInit(&picture)) {
        d_->failed = true;
        return false;
    }
    picture.use_argb = 1;
    picture.width = d_->width;
    picture.height = d_->height;
    const bool ok = WebPPictureImportBGRA(&picture, argb.constBits(), int(argb.bytesPerLine())) &&
                    WebPAnimEncoderAdd(d_->encoder, &picture, d_->timestamp, &d_->config);
    WebPPictureFree(&picture);
    if (!ok) {
        d_->failed = true;
        return false;
    }
    d_->timestamp += std::max(durationMs, 1);
    ++d_->frames;
    return true;
}

bool WebpAnimation::finish(QIODevice& device) {
    if (d_->failed || d_->frames == 0) return false;
    WebPData data;
    WebPDataInit(&data);
    if (d_->workers) {
        try {
            d_->workers->wait();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            d_->failed = true;
            return false;
        }
        const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
        WebPMuxAnimParams params;
        params.bgcolor = 0x00000000;
        params.loop_count = 0;  // for ever
        bool ok = mux && WebPMuxSetCanvasSize(mux.get(), d_->width, d_->height) == WEBP_MUX_OK &&
                  WebPMuxSetAnimationParams(mux.get(), &params) == WEBP_MUX_OK;
        // A frame the same as the one before lengthens that one.
        std::vector<EncodedFrame*> shown;
        for (const auto& frame : d_->encoded) {
            if (frame->same && !shown.empty()) {
                shown.back()->durationMs += frame->durationMs;
            } else {
                shown.push_back(frame.get());
            }
        }
        for (size_t i = 0; ok && i < shown.size(); ++i) {
            const EncodedFrame& f = *shown[i];
            WebPMuxFrameInfo info{};
            info.bitstream.bytes = f.webp.data();
            info.bitstream.size = f.webp.size();
            info.x_offset = f.x;
            info.y_offset = f.y;
            info.duration = f.durationMs;
            info.id = WEBP_CHUNK_ANMF;
            info.dispose_method = WEBP_MUX_DISPOSE_NONE;
            info.blend_method = f.blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
            ok = WebPMuxPushFrame(mux.get(), &info, 0) == WEBP_MUX_OK;
        }
        if (!ok || WebPMuxAssemble(mux.get(), &data) != WEBP_MUX_OK) {
            WebPDataClear(&data);
            return false;
        }
    } else if (!WebPAnimEncoderAdd(d_->encoder, nullptr, d_->timestamp, nullptr) ||
               !WebPAnimEncoderAssemble(d_->encoder, &data)) {
        WebPDataClear(&data);
        return false;
    }
    const bool written = device.write(reinterpret_cast<const char*>(data.bytes),
                                      qint64(data.size)) == qint64(data.size);
    WebPDataClear(&data);
    return written;
}

}  // namespace ramelo
