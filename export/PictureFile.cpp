#include "export/PictureFile.h"

#include <webp/encode.h>

#include <QFileInfo>
#include <QImageWriter>
#include <limits>
#include <new>

#include "export/GifWriter.h"
#include "export/ImageConversion.h"

namespace ramelo {

namespace {

struct FormatInfo {
    PictureFormat format;
    const char* qtName;  // Qt's image writer; none for GIF, which goes through giflib
    const char* name;
    int maxSide;
};

// A still WebP picture through libwebp itself, with its default settings (lossy, quality 75),
// rather than through Qt's plugin, which tells nothing of why an encoding failed: here memory
// that runs out shows as std::bad_alloc, any other failure as false.
bool writeWebp(const QImage& image, QIODevice& device) {
    // Unpremultiplied 0xAARRGGBB, which is B, G, R, A in memory on a little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const QImage argb = convertedOnThisThread(image, QImage::Format_ARGB32);
    if (argb.isNull()) throw std::bad_alloc();
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
    picture.use_argb = 1;
    picture.width = argb.width();
    picture.height = argb.height();
    picture.writer = [](const uint8_t* data, size_t size, const WebPPicture* p) {
        auto* out = static_cast<QIODevice*>(p->custom_ptr);
        return out->write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size) ? 1
                                                                                             : 0;
    };
    picture.custom_ptr = &device;
    bool ok = WebPPictureImportBGRA(&picture, argb.constBits(), int(argb.bytesPerLine())) != 0;
    const bool importOutOfMemory = !ok;  // the import fails only when its copy cannot be made
    ok = ok && WebPEncode(&config, &picture) != 0;
    const WebPEncodingError error = picture.error_code;
    WebPPictureFree(&picture);
    if (importOutOfMemory || error == VP8_ENC_ERROR_OUT_OF_MEMORY ||
        error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    return ok;
}

constexpr int kUnbounded = std::numeric_limits<int>::max();
constexpr FormatInfo kFormats[] = {
    {PictureFormat::Jpeg, "jpeg", "JPEG", 65500},
    {PictureFormat::Tiff, "tiff", "TIFF", kUnbounded},
    {PictureFormat::Gif, nullptr, "GIF", 65535},
    {PictureFormat::Png, "png", "PNG", kUnbounded},
    {PictureFormat::Bmp, "bmp", "BMP", kUnbounded},
    {PictureFormat::Webp, "webp", "WebP", 16383},
};

const FormatInfo& infoFor(PictureFormat format) {
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) return info;
    }
    // Reached only by a value outside the enum, as the table has a row for each enumerator.
    return kFormats[0];
}

}  // namespace

std::optional<PictureFormat> pictureFormatFor(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Only the text after the last dot counts: "a.b.PNG" gives png, while "name." gives an empty
    // extension, which matches nothing.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return std::nullopt;
    }
    const QString ext = name.mid(dot + 1).toLower();
    if (ext == u"jpg" || ext == u"jpeg") return PictureFormat::Jpeg;
    if (ext == u"tif" || ext == u"tiff") return PictureFormat::Tiff;
    if (ext == u"gif") return PictureFormat::Gif;
    if (ext == u"png") return PictureFormat::Png;
    if (ext == u"bmp") return PictureFormat::Bmp;
    if (ext == u"webp") return PictureFormat::Webp;
    return std::nullopt;
}

QString pictureFormatName(PictureFormat format) {
    return QString::fromLatin1(infoFor(format).name);
}

int maxPictureSide(PictureFormat format) {
    return infoFor(format).maxSide;
}

bool encodePicture(const QImage& image, PictureFormat format, QIODevice& device) {
    return encodePictureWith(image, format, device, EncodeOptions{});
}

bool encodePictureWith(const QImage& image, PictureFormat format, QIODevice& device,
                       const EncodeOptions& options) {
    if (image.isNull()) {
        return false;
    }
    if (format == PictureFormat::Gif) {
        return writeGif(image, device);
    }
    if (format == PictureFormat::Webp) {
        return writeWebp(image, device);
    }
    if (format == PictureFormat::Png) {
        return writePng(image, device, options.png);
    }
    QImageWriter writer(&device, infoFor(format).qtName);
    if (format == PictureFormat::Tiff) {
        writer.setCompression(1);  // LZW
    }
    if (format != PictureFormat::Bmp) {
        return writer.write(image);
    }
    // Qt's BMP writer converts other formats itself and, when that copy cannot be allocated,
    // writes an empty picture and reports success; convert here, where a failure shows.
    const QImage::Format wanted =
        image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage converted = convertedOnThisThread(image, wanted);
    if (converted.isNull()) {
        throw std::bad_alloc();
    }
    return writer.write(converted);
}

SaveResult savePicture(const QImage& image, const QString& path) {
    return savePicture(image, path, encodePicture);
}

namespace {

// Why `image` cannot be saved to `path` before anything is written, if it cannot.
SaveResult refusal(const QImage& image, const QString& path,
                   const std::optional<PictureFormat>& format) {
    if (!format) {
        return SaveFailure{SaveFailure::Kind::UnknownFormat, path, {}};
    }
    if (image.isNull()) {
        return SaveFailure{SaveFailure::Kind::EncodeFailed, path, {}};
    }
    const int maxSide = maxPictureSide(*format);
    if (image.width() > maxSide || image.height() > maxSide) {
        return SaveFailure{SaveFailure::Kind::TooLarge, path,
                           QStringLiteral("%1 holds at most %2 pixels a side")
                               .arg(pictureFormatName(*format))
                               .arg(maxSide)};
    }
    return std::nullopt;
}

}  // namespace

SaveResult savePicture(const QImage& image, const QString& path, const PictureEncoder& encoder,
                       const DeviceFilter& filter) {
    const std::optional<PictureFormat> format = pictureFormatFor(path);
    if (SaveResult failure = refusal(image, path, format)) return failure;
    return writeReplacing(
        path, [&](QIODevice& device) { return encoder(image, *format, device); }, filter);
}

PreparedFile preparePicture(const QImage& image, const QString& path,
                            const EncodeOptions& options) {
    const std::optional<PictureFormat> format = pictureFormatFor(path);
    if (SaveResult failure = refusal(image, path, format)) return PreparedFile{{}, failure};
    return prepareReplacing(path, [&](QIODevice& device) {
        return encodePictureWith(image, *format, device, options);
    });
}

}  // namespace ramelo
