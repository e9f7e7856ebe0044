#include "export/PictureFile.h"

#include <QFileInfo>
#include <QImageWriter>
#include <limits>
#include <new>

#include "export/GifWriter.h"

namespace ramelo {

namespace {

const char* qtFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg:
            return "jpeg";
        case PictureFormat::Tiff:
            return "tiff";
        case PictureFormat::Png:
            return "png";
        case PictureFormat::Bmp:
            return "bmp";
        case PictureFormat::Webp:
            return "webp";
        case PictureFormat::Gif:
            break;
    }
    return nullptr;
}

}  // namespace

std::optional<PictureFormat> pictureFormatFor(const QString& path) {
    const QString name = QFileInfo(path).fileName();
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
    switch (format) {
        case PictureFormat::Jpeg:
            return QStringLiteral("JPEG");
        case PictureFormat::Tiff:
            return QStringLiteral("TIFF");
        case PictureFormat::Gif:
            return QStringLiteral("GIF");
        case PictureFormat::Png:
            return QStringLiteral("PNG");
        case PictureFormat::Bmp:
            return QStringLiteral("BMP");
        case PictureFormat::Webp:
            return QStringLiteral("WebP");
    }
    return {};
}

int maxPictureSide(PictureFormat format) {
    switch (format) {
        case PictureFormat::Webp:
            return 16383;
        case PictureFormat::Jpeg:
            return 65500;
        case PictureFormat::Gif:
            return 65535;
        default:
            return std::numeric_limits<int>::max();
    }
}

bool encodePicture(const QImage& image, PictureFormat format, QIODevice& device) {
    if (image.isNull()) {
        return false;
    }
    if (format == PictureFormat::Gif) {
        return writeGif(image, device);
    }
    QImageWriter writer(&device, qtFormatName(format));
    if (format != PictureFormat::Bmp) {
        return writer.write(image);
    }
    // Qt's BMP writer converts other formats itself and, when that copy cannot be allocated,
    // writes an empty picture and reports success; convert here, where a failure shows.
    const QImage::Format wanted =
        image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage converted = image.format() == wanted ? image : image.convertToFormat(wanted);
    if (converted.isNull()) {
        throw std::bad_alloc();
    }
    return writer.write(converted);
}

SaveResult savePicture(const QImage& image, const QString& path) {
    return savePicture(image, path, encodePicture);
}

SaveResult savePicture(const QImage& image, const QString& path, const PictureEncoder& encoder,
                       const DeviceFilter& filter) {
    const std::optional<PictureFormat> format = pictureFormatFor(path);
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
    return writeReplacing(
        path, [&](QIODevice& device) { return encoder(image, *format, device); }, filter);
}

}  // namespace ramelo
