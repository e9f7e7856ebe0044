/*
 * Compares two pictures for tests and turns a mismatch into text for the failure message. Both
 * entry points first bring their inputs to ARGB32, so pixels are compared as plain unpremultiplied
 * values whatever format came in. One decides equality itself and writes nothing when the pictures
 * match; the other leaves that verdict to the caller and always writes. Both end in the same
 * helper, which stores the three PNGs and returns where they are.
 */
#include "tests/raster/PictureDiff.h"

#include <QDir>
#include <QString>
#include <algorithm>
#include <cstdlib>

namespace ramelo::test {

namespace {

// An unset or empty variable falls back to the temporary folder. The name is the stem of all three
// files, so a repeated name replaces the earlier pictures.
std::string saved(const QImage& a, const QImage& e, const QImage& diff, const std::string& name) {
    const char* env = std::getenv("RAMELO_TEST_OUTPUT");
    const QString dir = env && *env ? QString::fromLocal8Bit(env) : QDir::tempPath();
    QDir().mkpath(dir);
    const QString base = QDir(dir).filePath(QString::fromStdString(name));
    a.save(base + QStringLiteral("-actual.png"));
    e.save(base + QStringLiteral("-expected.png"));
    diff.save(base + QStringLiteral("-difference.png"));
    return "see " + base.toStdString() + "-{actual,expected,difference}.png";
}

}  // namespace

std::string pictureDifference(const QImage& actual, const QImage& expected,
                              const std::string& name) {
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    if (a.size() == e.size() && a == e) return {};
    std::string what;
    QImage diff(e.size(), QImage::Format_ARGB32);
    if (a.size() != e.size()) {
        what = "sizes differ";
        // Without matching sizes there is no pixel-by-pixel comparison, so the whole picture,
        // sized as the expected one, is red.
        diff.fill(0xFFFF0000u);
    } else {
        long count = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < e.height(); ++y) {
            for (int x = 0; x < e.width(); ++x) {
                const bool same = a.pixel(x, y) == e.pixel(x, y);
                diff.setPixel(x, y, same ? 0xFF808080u : 0xFFFF0000u);
                // The count rises only on differing pixels, so this holds once, at the topmost
                // row's leftmost difference.
                if (!same && count++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        what = std::to_string(count) + " pixels differ, the first at " + std::to_string(firstX) +
               "," + std::to_string(firstY);
    }
    return what + "; " + saved(a, e, diff, name);
}

std::string savePictures(const QImage& actual, const QImage& expected, const std::string& name) {
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    QImage diff(e.size(), QImage::Format_ARGB32);
    diff.fill(0xFF808080u);
    // Only the overlap is compared; the rest of the expected picture's area stays grey.
    for (int y = 0; y < std::min(a.height(), e.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), e.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = e.pixel(x, y);
            int worst = 0;
            // Alpha counts like the colours.
            for (int shift : {0, 8, 16, 24})
                worst =
                    std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
            // Red as strong as the largest channel difference.
            if (worst > 0)
                diff.setPixel(x, y, qRgb(128 + worst / 2, 128 - worst / 2, 128 - worst / 2));
        }
    }
    return saved(a, e, diff, name);
}

}  // namespace ramelo::test
