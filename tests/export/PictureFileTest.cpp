// Saving the picture: every format read back by a decoder other than the writer, the failures
// reported, and what a failed save leaves on disk.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

#include "export/GifWriter.h"
#include "export/PictureFile.h"
#include "tests/export/FailingDevice.h"

namespace ramelo::test {
namespace {

// A picture like the ones the program draws: a white ground, an antialiased trunk and branches,
// translucent leaves. Its antialiased edges give it well over 256 colours when `rich`.
QImage treePicture(bool rich) {
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, rich);
    p.setPen(QPen(QColor(0x54, 0x30, 0x0E), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(80, 115), QPointF(80, 60));
    p.setPen(QPen(QColor(0x54, 0x30, 0x0E), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(80, 70), QPointF(40.5, 30.3));
    p.drawLine(QPointF(80, 65), QPointF(121.7, 25.1));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv((i * 29) % 360, 200, 220, rich ? 0xEE : 0xFF));
        p.drawEllipse(QPointF(30 + i * 9.3, 20 + (i % 4) * 6.7), 7, 5);
    }
    p.end();
    return image;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads a GIF with giflib's own reader into an RGB32 image.
QImage readGif(const QString& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open the file: " << error;
        return {};
    }
    QImage out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& frame = gif->SavedImages[0];
        const ColorMapObject* map =
            frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        const int w = frame.ImageDesc.Width;
        const int h = frame.ImageDesc.Height;
        if (map && w == gif->SWidth && h == gif->SHeight) {
            out = QImage(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int index = frame.RasterBits[y * w + x];
                    const GifColorType c = map->Colors[index < map->ColorCount ? index : 0];
                    out.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
                }
            }
        }
    } else {
        ADD_FAILURE() << "giflib cannot read the file: " << gif->Error;
    }
    DGifCloseFile(gif, &error);
    return out;
}

struct Difference {
    double mean = 0;  // mean absolute difference per channel
    int max = 0;
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            for (int diff : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += std::abs(diff);
                d.max = std::max(d.max, std::abs(diff));
            }
        }
    }
    d.mean = sum / (3.0 * x.width() * x.height());
    return d;
}

int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) colours.insert(rgb.pixel(x, y));
    return int(colours.size());
}

class PictureFileTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir dir_;
};

TEST(TreePicture, TheRichPictureNeedsAColourReduction) {
    EXPECT_GT(colourCount(treePicture(true)), 256);
    EXPECT_LE(colourCount(treePicture(false)), 256);
}

TEST_F(PictureFileTest, EachFormatIsWrittenAndReadsBack) {
    struct Case {
        QString name;
        QByteArray magic;  // at offset 0; for WebP the RIFF form type at offset 8 is checked too
        bool rich;
        double maxMean;  // mean absolute difference per channel
        int maxDiff;
    };
    const std::vector<Case> cases = {
        {"t.jpg", "\xFF\xD8\xFF", true, 3.0, 255},
        {"t.JPEG", "\xFF\xD8\xFF", true, 3.0, 255},
        {"t.tif", "II*", true, 0, 0},
        {"t.TIFF", "II*", true, 0, 0},
        {"t.png", "\x89PNG\r\n\x1A\n", true, 0, 0},
        {"t.Png", "\x89PNG\r\n\x1A\n", true, 0, 0},
        {"t.bmp", "BM", true, 0, 0},
        {"t.BMP", "BM", true, 0, 0},
        {"few.gif", "GIF8", false, 0, 0},  // 256 colours or fewer: kept exactly
        {"t.gif", "GIF8", true, 1.0, 40},  // more: the median-cut palette
        {"t.GIF", "GIF8", true, 1.0, 40},
        {"t.webp", "RIFF", true, 3.0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QImage picture = treePicture(c.rich);
        const QString file = path(c.name);
        ASSERT_EQ(savePicture(picture, file), std::nullopt);
        const QByteArray bytes = readAll(file);
        ASSERT_TRUE(bytes.startsWith(c.magic));
        if (c.magic == "RIFF") {
            EXPECT_EQ(bytes.mid(8, 4), "WEBP");
        }
        QImage back;
        if (c.magic == "GIF8") {
            back = readGif(file);
        } else {
            QImageReader reader(file);
            reader.setDecideFormatFromContent(true);
            back = reader.read();
        }
        ASSERT_EQ(back.size(), picture.size());
        const Difference d = compare(back, picture);
        EXPECT_LE(d.mean, c.maxMean);
        EXPECT_LE(d.max, c.maxDiff);
        // The white ground stays exactly white, also through a colour reduction.
        if (c.maxDiff < 255) {
            EXPECT_EQ(back.pixel(0, 119) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
    EXPECT_EQ(files().size(), qsizetype(cases.size()));  // no temporary file left behind
}

TEST(GifColours, AReducedPaletteHasAtMost256ColoursAndCoversEveryPixel) {
    const QImage picture = treePicture(true);
    const IndexedPicture reduced = reduceColours(picture);
    ASSERT_EQ(reduced.width, picture.width());
    ASSERT_EQ(reduced.height, picture.height());
    ASSERT_LE(reduced.palette.size(), 256u);
    ASSERT_GT(reduced.palette.size(), 64u);
    for (uint8_t index : reduced.indices) {
        ASSERT_LT(index, reduced.palette.size());
    }
}

// The failure as data: its kind, the name as given, and the system's cause where there is one.
void expectFailure(const SaveResult& result, SaveFailure::Kind kind, const QString& path,
                   bool withCause) {
    ASSERT_TRUE(result.has_value()) << "saved " << path.toStdString();
    EXPECT_EQ(result->kind, kind) << path.toStdString();
    EXPECT_EQ(result->path, path);
    EXPECT_EQ(result->cause.isEmpty(), !withCause) << result->cause.toStdString();
}

TEST_F(PictureFileTest, ANameNoEncoderTakesIsRefusedAndCreatesNothing) {
    for (const char* name : {"t.xyz", "t", "t.", "t.png.txt", "jpg", "t.jpgx"}) {
        SCOPED_TRACE(name);
        const QString file = path(name);
        expectFailure(savePicture(treePicture(false), file), SaveFailure::Kind::UnknownFormat, file,
                      false);
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(PictureFileTest, AFileThatCannotBeCreatedIsReportedWithItsCause) {
    writeBytes(path("plain"), "x");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("taken.png"));
    for (const QString& file : {path("missing/t.png"), path("plain/t.png"), path("taken.png")}) {
        SCOPED_TRACE(file.toStdString());
        expectFailure(savePicture(treePicture(false), file), SaveFailure::Kind::CannotCreate, file,
                      true);
    }
    EXPECT_EQ(files(), QStringList{"plain"});
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}

TEST_F(PictureFileTest, AnExistingFileIsReplacedAndKeepsItsMode) {
    const QString file = path("old.png");
    writeBytes(file, QByteArray(5000, 'x'));
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, mode));
    ASSERT_EQ(savePicture(treePicture(false), file), std::nullopt);
    EXPECT_EQ(QImage(file).size(), QSize(160, 120));
    EXPECT_EQ(QFile::permissions(file) & 0x7077, mode);
    EXPECT_EQ(files(), QStringList{"old.png"});
}

// A file whose mode forbids writing is refused, also for root, who could write it; the file
// keeps its bytes and its mode.
TEST_F(PictureFileTest, AReadOnlyFileIsNotReplaced) {
    const QString file = path("readonly.png");
    writeBytes(file, "the old picture");
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(file, readOnly));
    expectFailure(savePicture(treePicture(false), file), SaveFailure::Kind::CannotCreate, file,
                  true);
    EXPECT_EQ(readAll(file), "the old picture");
    EXPECT_EQ(QFile::permissions(file) & 0x7077, readOnly);
    EXPECT_EQ(files(), QStringList{"readonly.png"});
}

// A name that leads to something other than a regular file is refused without opening it (a
// pipe would block, a device would be replaced by a file); a link to a regular file replaces the
// file it names and stays a link.
TEST_F(PictureFileTest, SpecialFilesAreRefusedAndLinksFollowed) {
    const QString pipe = path("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString device = path("null.png");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    for (const QString& file : {pipe, device}) {
        expectFailure(savePicture(treePicture(false), file), SaveFailure::Kind::CannotCreate, file,
                      true);
    }
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));

    writeBytes(path("real.png"), "old");
    ASSERT_TRUE(QFile::link(path("real.png"), path("link.png")));
    ASSERT_EQ(savePicture(treePicture(false), path("link.png")), std::nullopt);
    EXPECT_TRUE(QFileInfo(path("link.png")).isSymLink());
    EXPECT_EQ(QImage(path("real.png")).size(), QSize(160, 120));
    EXPECT_EQ(QDir(dir_.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"link.png", "null.png", "pipe.png", "real.png"}));
}

TEST_F(PictureFileTest, AFailingEncoderLeavesTheOldFileAndNoTemporaryFile) {
    int calls = 0;
    const PictureEncoder failing = [&](const QImage&, PictureFormat format, QIODevice& out) {
        ++calls;
        EXPECT_EQ(format, PictureFormat::Png);
        out.write(QByteArray(100, 'z'));  // half a picture, then the encoder gives up
        return false;
    };
    const QString file = path("kept.png");
    writeBytes(file, "the old picture");
    for (const QString& target : {file, path("new.png")}) {
        SCOPED_TRACE(target.toStdString());
        expectFailure(savePicture(treePicture(false), target, failing),
                      SaveFailure::Kind::EncodeFailed, target, false);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(readAll(file), "the old picture");
    EXPECT_EQ(files(), QStringList{"kept.png"});
}

// Every format onto a device that fails after n bytes, as a full disk does: whatever the
// encoder makes of the failure, the save reports it and the old file stays. With room enough
// (TIFF goes back to rewrite its header, so it writes more than the file's size) the same device
// lets the save through.
TEST_F(PictureFileTest, AWriteFailureInAnyFormatKeepsTheOldFileAndIsReported) {
    const QImage picture = treePicture(true);
    for (const char* name : {"t.jpg", "t.tif", "t.gif", "t.png", "t.bmp", "t.webp"}) {
        SCOPED_TRACE(name);
        const QString file = path(name);
        ASSERT_EQ(savePicture(picture, file), std::nullopt);
        const QByteArray whole = readAll(file);
        ASSERT_GT(whole.size(), 100);
        writeBytes(file, "the old picture");
        for (const qint64 limit :
             {qint64(0), qint64(1), qint64(100), whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(limit);
            const SaveResult r = savePicture(picture, file, encodePicture, test::failAfter(limit));
            expectFailure(r, SaveFailure::Kind::WriteFailed, file, true);
            if (r) {
                EXPECT_EQ(r->cause, test::kInjectedCause);
            }
            EXPECT_EQ(readAll(file), "the old picture");
        }
        ASSERT_EQ(savePicture(picture, file, encodePicture, test::failAfter(2 * whole.size())),
                  std::nullopt);
        EXPECT_EQ(readAll(file), whole);
    }
    EXPECT_EQ(files().size(), 6);  // no temporary file left behind
}

TEST_F(PictureFileTest, APictureTheFormatCannotHoldIsRefused) {
    const QImage wide(16384, 1, QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(wide.isNull());
    expectFailure(savePicture(wide, path("wide.webp")), SaveFailure::Kind::TooLarge,
                  path("wide.webp"), true);
    EXPECT_EQ(maxPictureSide(PictureFormat::Webp), 16383);
    for (const char* name : {"empty.gif", "empty.png"}) {
        expectFailure(savePicture(QImage(), path(name)), SaveFailure::Kind::EncodeFailed,
                      path(name), false);
    }
    EXPECT_TRUE(files().isEmpty());
}

}  // namespace
}  // namespace ramelo::test
