#include "export/PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include "export/GifWriter.h"

namespace ramelo {

namespace {

QString failedText(const QString& path) {
    return QStringLiteral("ビットマップの保存に失敗しました (%1)。").arg(path);
}

QString cannotCreateText(const QString& path, const QString& cause) {
    const QString full = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    return QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(full, cause);
}

[[noreturn]] void fail(const QString& text) {
    throw PictureSaveError(text.toStdString());
}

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

bool encodePicture(const QImage& image, PictureFormat format, QIODevice& device) {
    if (image.isNull()) {
        return false;
    }
    if (format == PictureFormat::Gif) {
        return writeGif(image, device);
    }
    QImageWriter writer(&device, qtFormatName(format));
    return writer.write(image);
}

void savePicture(const QImage& image, const QString& path) {
    savePicture(image, path, encodePicture);
}

void savePicture(const QImage& image, const QString& path, const PictureEncoder& encoder) {
    const std::optional<PictureFormat> format = pictureFormatFor(path);
    if (!format) {
        fail(failedText(path));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(cannotCreateText(path, file.errorString()));
    }
    if (!encoder(image, *format, file)) {
        file.cancelWriting();  // the destructor removes the temporary file
        fail(failedText(path));
    }
    if (!file.commit()) {
        fail(cannotCreateText(path, file.errorString()));
    }
}

}  // namespace ramelo
