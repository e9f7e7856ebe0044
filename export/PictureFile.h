#pragma once
// Saving the picture to an image file, the format chosen by the file name's extension.

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace ramelo {

// A picture that could not be saved; the message is the text the user sees.
class PictureSaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class PictureFormat { Jpeg, Tiff, Gif, Png, Bmp, Webp };

// The format named by the extension of `path`, compared without regard to letter case:
// ".jpg"/".jpeg", ".tif"/".tiff", ".gif", ".png", ".bmp", ".webp". Nothing for any other
// extension, or for a name without one.
std::optional<PictureFormat> pictureFormatFor(const QString& path);

// Writes `image` to `device` in `format` with the encoder's defaults; false when the encoder
// fails. GIF goes through giflib (GifWriter.h), the rest through Qt's image writers.
bool encodePicture(const QImage& image, PictureFormat format, QIODevice& device);

// An encoder as savePicture calls it.
using PictureEncoder = std::function<bool(const QImage&, PictureFormat, QIODevice&)>;

// Saves `image` to `path` in the format of its extension, replacing an existing file without a
// question. The picture is written to a temporary file in the same folder, which replaces the
// target only once the encoder has succeeded: a failed save leaves neither a half-written file
// nor a damaged old one. Throws PictureSaveError:
//  - "ビットマップの保存に失敗しました (<path>)。" for an extension no encoder takes (nothing is
//    created) or an encoder that fails;
//  - "ファイル "<full path>" を作成できません。<cause>" when the file cannot be created.
void savePicture(const QImage& image, const QString& path);
// The same with another encoder in place of encodePicture.
void savePicture(const QImage& image, const QString& path, const PictureEncoder& encoder);

}  // namespace ramelo
