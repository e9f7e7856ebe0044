#pragma once
// Saving the picture to an image file, the format chosen by the file name's extension.

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "export/PngWriter.h"
#include "export/ReplacingFile.h"

class QIODevice;

namespace ramelo {

enum class PictureFormat { Jpeg, Tiff, Gif, Png, Bmp, Webp };

// The format named by the extension of `path`, compared without regard to letter case:
// ".jpg"/".jpeg", ".tif"/".tiff", ".gif", ".png", ".bmp", ".webp". Nothing for any other
// extension, or for a name without one.
std::optional<PictureFormat> pictureFormatFor(const QString& path);

// The format's name as the user knows it: "JPEG", "TIFF", "GIF", "PNG", "BMP", "WebP".
QString pictureFormatName(PictureFormat format);

// The largest width and height the format holds: WebP 16383, JPEG 65500 (libjpeg's limit),
// GIF 65535; the others are bounded only by memory.
int maxPictureSide(PictureFormat format);

// What the encoders may be told beyond the format.
struct EncodeOptions {
    PngOptions png;
};

// Writes `image` to `device` in `format`; false when the encoder fails, std::bad_alloc when
// memory runs out (a copy it needs, or the encoder's own). PNG goes through our own writer
// (PngWriter.h), GIF through giflib (GifWriter.h), WebP through libwebp, the rest through Qt's
// image writers (TIFF with LZW compression).
bool encodePicture(const QImage& image, PictureFormat format, QIODevice& device);
// The same with options.
bool encodePictureWith(const QImage& image, PictureFormat format, QIODevice& device,
                       const EncodeOptions& options);

// Writes `image` to a temporary file for `path` as savePicture does, but leaves the commit to
// the caller (PreparedFile, ReplacingFile.h): for a batch that writes on several threads and
// commits in order.
[[nodiscard]] PreparedFile preparePicture(const QImage& image, const QString& path,
                                          const EncodeOptions& options = {});

// An encoder as savePicture calls it.
using PictureEncoder = std::function<bool(const QImage&, PictureFormat, QIODevice&)>;

// Saves `image` to `path` in the format of its extension, replacing an existing file without a
// question (ReplacingFile.h: whole or not at all, a read-only file never replaced). Nothing when
// saved, otherwise the failure: UnknownFormat (nothing is created), TooLarge, OutOfMemory,
// EncodeFailed (also for an empty picture), CannotCreate or WriteFailed.
[[nodiscard]] SaveResult savePicture(const QImage& image, const QString& path);
// The same with another encoder in place of encodePicture, and the encoder's output passed
// through `filter` on its way to the file.
[[nodiscard]] SaveResult savePicture(const QImage& image, const QString& path,
                                     const PictureEncoder& encoder,
                                     const DeviceFilter& filter = {});

}  // namespace ramelo
