// Converting a large picture must not wait on Qt's thread pool: where a pool thread cannot be
// started (a process short of address space), QImage::convertToFormat waits for ever, which hung
// the BMP and GIF writers instead of reporting the lack of memory.
#include <gtest/gtest.h>

#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "export/ImageConversion.h"

namespace ramelo {
namespace {

QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qPremultiply(qRgba(x * 7, y * 3, x ^ y, (x + y) & 255));
    }
    return image;
}

TEST(ImageConversion, ConvertsAsQtDoesWithoutItsThreadPool) {
    const QImage image = gradient(2048, 1100);  // Qt shares this out to its pool
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore release;
    pool->start([&release] { release.acquire(); });  // the pool's one thread, taken
    // Frees the pool after 20 s, so that a conversion waiting on it fails rather than hangs.
    std::atomic<bool> converted{false};
    std::atomic<bool> released{false};
    std::thread guard([&] {
        for (int i = 0; i < 200 && !converted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
        release.release();
    });
    const QImage::Format formats[] = {QImage::Format_ARGB32, QImage::Format_RGB32,
                                      QImage::Format_RGB888};
    std::vector<QImage> ours;
    for (QImage::Format f : formats) ours.push_back(convertedOnThisThread(image, f));
    const bool beforeRelease = !released;
    converted = true;
    guard.join();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_TRUE(beforeRelease) << "the conversion waited for the thread pool";
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].format(), formats[i]);
        EXPECT_TRUE(ours[i] == image.convertToFormat(formats[i])) << "format " << formats[i];
    }
    // Pictures of one row or one column, and one already in the format.
    for (const QSize size : {QSize(70000 / 4, 1), QSize(1, 5000), QSize(333, 777)}) {
        const QImage small = gradient(size.width(), size.height());
        EXPECT_TRUE(convertedOnThisThread(small, QImage::Format_RGB888) ==
                    small.convertToFormat(QImage::Format_RGB888));
    }
    EXPECT_EQ(convertedOnThisThread(image, image.format()).constBits(), image.constBits());
}

}  // namespace
}  // namespace ramelo
