#include "tests/raster/PictureDiff.h"

#include <QDir>
#include <QString>
#include <cstdlib>

namespace ramelo::test {

std::string pictureDifference(const QImage& actual, const QImage& expected,
                              const std::string& name) {
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    if (a.size() == e.size() && a == e) return {};
    std::string what;
    QImage diff(e.size(), QImage::Format_ARGB32);
    if (a.size() != e.size()) {
        what = "sizes differ";
        diff.fill(0xFFFF0000u);
    } else {
        long count = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < e.height(); ++y) {
            for (int x = 0; x < e.width(); ++x) {
                const bool same = a.pixel(x, y) == e.pixel(x, y);
                diff.setPixel(x, y, same ? 0xFF808080u : 0xFFFF0000u);
                if (!same && count++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        what = std::to_string(count) + " pixels differ, the first at " + std::to_string(firstX) +
               "," + std::to_string(firstY);
    }
    const char* env = std::getenv("RAMELO_TEST_OUTPUT");
    const QString dir = env && *env ? QString::fromLocal8Bit(env) : QDir::tempPath();
    QDir().mkpath(dir);
    const QString base = QDir(dir).filePath(QString::fromStdString(name));
    a.save(base + QStringLiteral("-actual.png"));
    e.save(base + QStringLiteral("-expected.png"));
    diff.save(base + QStringLiteral("-difference.png"));
    return what + "; see " + base.toStdString() + "-{actual,expected,difference}.png";
}

}  // namespace ramelo::test
