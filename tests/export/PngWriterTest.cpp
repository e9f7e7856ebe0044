// The PNG writer: every file read back by libpng and by Qt to the very pixels written, in one
// piece and in strips, opaque and transparent, from every pixel format a picture comes in;
// the same bytes whatever the number of threads; a failing device reported.
#include <gtest/gtest.h>
#include <png.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <stdexcept>

#include "export/PictureFile.h"
#include "export/PngWriter.h"
#include "export/WorkerPool.h"

namespace ramelo::test {
namespace {

// A picture with the parts that trip an encoder: flat areas, antialiased strokes, noise, and
// with `alpha` every opacity from clear to opaque (stored premultiplied, as the drawing does).
QImage picture(int width, int height, bool alpha, uint32_t seed = 1) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(alpha ? Qt::transparent : Qt::white);
    QRandomGenerator random(seed);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x54, 0x30, 0x0E, alpha ? 0xC0 : 0xFF), std::max(1, width / 40)));
    p.drawLine(QPointF(0, height), QPointF(width * 0.7, height * 0.1));
    p.fillRect(QRectF(width * 0.5, 0, width * 0.3, height * 0.4), QColor(0x20, 0x90, 0x30));
    p.end();
    // A band of noise along the top rows, and the first and last pixel of each corner.
    for (int y = 0; y < std::min(height, 7); ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t v = random.generate();
            const uint32_t a = alpha ? v >> 24 : 0xFF;
            image.setPixel(x, y,
                           qPremultiply(qRgba(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF),
                                              int(v & 0xFF), int(a))));
        }
    }
    image.setPixel(width - 1, height - 1, qPremultiply(qRgba(1, 2, 3, alpha ? 77 : 255)));
    return image;
}

QByteArray pngOf(const QImage& image, const PngOptions& options = {}) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writePng(image, buffer, options));
    return buffer.data();
}

// libpng's reading of the file as 8-bit RGBA, not premultiplied; null when libpng refuses it
// or warns about it (a bad CRC or Adler-32 on the way).
QImage readWithLibpng(const QByteArray& file) {
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, file.constData(), size_t(file.size()))) {
        ADD_FAILURE() << "libpng: " << reader.message;
        return {};
    }
    reader.format = PNG_FORMAT_RGBA;
    QImage out(int(reader.width), int(reader.height), QImage::Format_RGBA8888);
    if (!png_image_finish_read(&reader, nullptr, out.bits(), int(out.bytesPerLine()), nullptr) ||
        reader.warning_or_error != 0) {
        ADD_FAILURE() << "libpng: " << reader.message;
        png_image_free(&reader);
        return {};
    }
    return out;
}

// The colour type in the IHDR chunk: 2 RGB, 6 RGBA.
int colourType(const QByteArray& file) {
    return file.size() > 25 ? uint8_t(file[25]) : -1;
}

// Both decoders give the pixels written: `image` as Format_RGBA8888 holds it.
void expectReadsBackExactly(const QByteArray& file, const QImage& image) {
    const QImage expected = image.convertToFormat(QImage::Format_RGBA8888);
    const QImage byLibpng = readWithLibpng(file);
    ASSERT_EQ(byLibpng.size(), image.size());
    EXPECT_TRUE(byLibpng == expected) << "libpng reads other pixels";
    const QImage byQt = QImage::fromData(file, "PNG").convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(byQt.size(), image.size());
    EXPECT_TRUE(byQt == expected) << "Qt reads other pixels";
}

TEST(PngWriter, ReadsBackExactlyInOnePieceAndInStrips) {
    struct Case {
        int width;
        int height;
        bool strips;  // a picture this large is compressed in strips
    };
    const std::vector<Case> cases = {
        {1, 1, false},      {3, 5, false},      {797, 403, false},
        {16384, 3, false},  {2400, 2401, true},  // strips, the last one short
        {16384, 401, true},
    };
    for (const Case& c : cases) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " alpha " << alpha);
            ASSERT_EQ(pngUsesStrips(c.width, c.height, !alpha), c.strips);
            const QImage image = picture(c.width, c.height, alpha);
            const QByteArray file = pngOf(image, {PngLevel::Default, 4});
            EXPECT_EQ(colourType(file), alpha ? 6 : 2);
            expectReadsBackExactly(file, image);
        }
    }
}

// A picture as it comes from elsewhere (the window, a file read back): every format is written
// as what it holds, opaque ones as RGB.
TEST(PngWriter, EveryPixelFormatIsWrittenAsItsPixels) {
    const QImage drawn = picture(37, 23, true);
    const QImage opaque = picture(37, 23, false);
    struct Case {
        QImage image;
        int colourType;
    };
    const std::vector<Case> cases = {
        {drawn, 6},
        {drawn.convertToFormat(QImage::Format_ARGB32), 6},
        {drawn.convertToFormat(QImage::Format_RGBA8888), 6},
        {drawn.convertToFormat(QImage::Format_RGBA64), 6},
        {opaque, 2},  // premultiplied, but every pixel opaque
        {opaque.convertToFormat(QImage::Format_RGB32), 2},
        {opaque.convertToFormat(QImage::Format_RGB888), 2},
        {opaque.convertToFormat(QImage::Format_Grayscale8), 2},
        {opaque.convertToFormat(QImage::Format_Indexed8), 2},
        {drawn.convertToFormat(QImage::Format_ARGB4444_Premultiplied), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.format());
        const QByteArray file = pngOf(c.image);
        EXPECT_EQ(colourType(file), c.colourType);
        expectReadsBackExactly(file, c.image);
    }
}

TEST(PngWriter, TheBytesDoNotDependOnTheThreadsAndEveryLevelReadsBack) {
    const QImage large = picture(3000, 2000, false, 7);  // strips
    ASSERT_TRUE(pngUsesStrips(3000, 2000, true));
    const QImage small = picture(640, 480, true, 7);  // one piece
    for (const QImage& image : {large, small}) {
        for (const PngLevel level : {PngLevel::Fast, PngLevel::Default, PngLevel::Small}) {
            SCOPED_TRACE(::testing::Message() << image.width() << " level " << int(level));
            const QByteArray one = pngOf(image, {level, 1});
            EXPECT_EQ(pngOf(image, {level, 3}), one);
            EXPECT_EQ(pngOf(image, {level, 16}), one);
            expectReadsBackExactly(one, image);
        }
        EXPECT_LT(pngOf(image, {PngLevel::Small, 0}).size(),
                  pngOf(image, {PngLevel::Fast, 0}).size());
    }
}

// A device that takes `limit` bytes and refuses the rest.
class ShortDevice : public QIODevice {
  public:
    explicit ShortDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override {
        if (written_ + len > limit_) return -1;
        written_ += len;
        return len;
    }

  private:
    qint64 limit_;
    qint64 written_ = 0;
};

TEST(PngWriter, AFailingDeviceOrNoPictureIsReported) {
    for (const QImage& image : {picture(50, 40, false), picture(2400, 2401, false)}) {
        const qint64 size = pngOf(image).size();
        for (const qint64 limit : {qint64(0), qint64(40), size / 2, size - 1}) {
            ShortDevice device(limit);
            EXPECT_FALSE(writePng(image, device, {PngLevel::Default, 4})) << limit;
        }
        ShortDevice enough(size);
        EXPECT_TRUE(writePng(image, enough, {PngLevel::Default, 4}));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(writePng(QImage(), buffer));
    EXPECT_TRUE(buffer.data().isEmpty());
}

// What the window's export and ramelo-render save as PNG goes through this writer: an opaque
// drawn picture comes out as RGB, whole, and reads back exactly.
TEST(PngWriter, SavingAPictureAsPngUsesIt) {
    QTemporaryDir dir;
    const QString file = dir.filePath("t.PNG");
    const QImage image = picture(300, 200, false);
    ASSERT_EQ(savePicture(image, file), std::nullopt);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, pngOf(image));
    EXPECT_EQ(colourType(bytes), 2);
    expectReadsBackExactly(bytes, image);
}

TEST(PngLevels, NamesInAnyCase) {
    EXPECT_EQ(pngLevelFor("fast"), PngLevel::Fast);
    EXPECT_EQ(pngLevelFor(" Default"), PngLevel::Default);
    EXPECT_EQ(pngLevelFor("SMALL"), PngLevel::Small);
    EXPECT_EQ(pngLevelFor("smallest"), std::nullopt);
    EXPECT_EQ(pngLevelFor(""), std::nullopt);
}

// The pool hands results back in order, stops where the consumer says so, and passes on the
// first exception in order, whatever the threads do.
TEST(WorkerPool, ConsumesInOrderStopsAndPassesOnTheFirstFailure) {
    for (const int workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        std::vector<int> produced(100, 0);
        std::vector<int> order;
        runInOrder(
            100, workers, 4, [&](int i) { produced[size_t(i)] = i * i; },
            [&](int i) {
                EXPECT_EQ(produced[size_t(i)], i * i);
                order.push_back(i);
                return true;
            });
        ASSERT_EQ(order.size(), 100u);
        for (int i = 0; i < 100; ++i) EXPECT_EQ(order[size_t(i)], i);

        std::atomic<int> started{0};
        order.clear();
        runInOrder(
            100, workers, 4, [&](int) { ++started; },
            [&](int i) {
                order.push_back(i);
                return i < 9;
            });
        EXPECT_EQ(order.size(), 10u);
        EXPECT_LE(started.load(), 10 + 4 + workers);  // no more than `ahead` past the stop

        order.clear();
        EXPECT_THROW(runInOrder(
                         50, workers, 4,
                         [&](int i) {
                             if (i == 20 || i == 30) throw std::runtime_error(std::to_string(i));
                         },
                         [&](int i) {
                             order.push_back(i);
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_EQ(order.size(), 20u);
    }
}

}  // namespace
}  // namespace ramelo::test
