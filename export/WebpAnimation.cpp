/*
 * Turns a run of equally sized images into one looping animated WebP. The constructor checks size
 * and settings and opens the encoder, addFrame() encodes each picture at a running timestamp, and
 * finish() ends the last frame and writes the assembled file. A failure in the constructor or
 * addFrame() sets a flag that stays set, so finish() then fails too.
 */
#include "export/WebpAnimation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <QIODevice>
#include <QImage>
#include <algorithm>

#include "export/ImageConversion.h"

namespace ramelo {

struct WebpAnimation::Private {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config;
    int width = 0;
    int height = 0;
    int timestamp = 0;  // milliseconds
    int frames = 0;
    bool failed = false;
};

WebpAnimation::WebpAnimation(int width, int height, int quality) : d_(new Private) {
    d_->width = width;
    d_->height = height;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&d_->config)) {
        d_->failed = true;
        return;
    }
    options.anim_params.loop_count = 0;  // for ever
    options.anim_params.bgcolor = 0x00000000;
    // A negative quality selects lossless, where exact also keeps the colour values of fully
    // transparent pixels. Otherwise it is lossy, and 250 is taken as 100.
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
    d_->encoder = WebPAnimEncoderNew(width, height, &options);
    d_->failed = d_->encoder == nullptr;
}

WebpAnimation::~WebpAnimation() {
    if (d_->encoder) WebPAnimEncoderDelete(d_->encoder);
    delete d_;
}

bool WebpAnimation::addFrame(const QImage& frame, int durationMs) {
    if (d_->failed || frame.width() != d_->width || frame.height() != d_->height) {
        d_->failed = true;
        return false;
    }
    // Unpremultiplied 0xAARRGGBB, which is B, G, R, A in memory on a little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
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
    // Needed after a failed add as well: the picture owns the pixels it imported.
    WebPPictureFree(&picture);
    if (!ok) {
        d_->failed = true;
        return false;
    }
    // The start of the next frame. At least 1 ms is added so that starts keep rising: durations
    // 40, 0 and 40 start at 0, 40 and 41 and end at 81.
    d_->timestamp += std::max(durationMs, 1);
    ++d_->frames;
    return true;
}

bool WebpAnimation::finish(QIODevice& device) {
    // The null frame ends the stream; its timestamp gives the last frame its duration, as no later
    // frame does.
    if (d_->failed || d_->frames == 0 ||
        !WebPAnimEncoderAdd(d_->encoder, nullptr, d_->timestamp, nullptr)) {
        return false;
    }
    WebPData data;
    WebPDataInit(&data);
    bool ok = WebPAnimEncoderAssemble(d_->encoder, &data) != 0;
    ok = ok && device.write(reinterpret_cast<const char*>(data.bytes), qint64(data.size)) ==
                   qint64(data.size);
    WebPDataClear(&data);
    return ok;
}

}  // namespace ramelo
