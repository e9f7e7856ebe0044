// The band worker: a failure on either thread reaches the caller, on the batch path and on
// the streamed one, and the rasteriser draws the next pass as if nothing had happened.
#include <gtest/gtest.h>

#include <QImage>
#include <new>
#include <string>
#include <vector>

#include "raster/Rasterizer.h"
#include "tests/raster/PictureDiff.h"

namespace ramelo::raster {
namespace {

// Draws one fixed list of strokes with the work split over two bands, either as one render call or
// as a stream of chunks. The tests throw from an item hook inside a chosen band, catch the
// exception in the caller, then draw again on the same rasteriser and compare with an untouched
// one. The lines run from y 2 to y 1020, so both bands have items to fail on.
std::vector<DrawOp> pass() {
    std::vector<DrawOp> ops = {DrawOp::setStroke(0xFF204060u, 6)};
    for (int i = 0; i < 300; ++i) {
        const float x = 3.0f + i * 3.3f;
        ops.push_back(DrawOp::line({x, 2.0f}, {x + 40.0f, 1020.0f}));
    }
    return ops;
}

Rasterizer::Options twoThreads(bool stream) {
    Rasterizer::Options o;
    o.adaptive = false;  // two bands whatever the machine's load
    o.stream = stream;
    return o;
}

QImage drawBatch(Rasterizer& r, const std::vector<DrawOp>& ops) {
    QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    PenState st;
    const uint32_t white = 0xFFFFFFFFu;
    r.render(image, ops.data(), ops.size(), st, Method::Fast, &white);
    return image;
}

QImage drawStreamed(Rasterizer& r, const std::vector<DrawOp>& ops) {
    QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    PenState st;
    const uint32_t white = 0xFFFFFFFFu;
    // Not an ASSERT, which gtest allows only in functions returning void.
    EXPECT_TRUE(r.streamable(image));
    r.beginStream(image, st, &white);
    // 301 operations make seven calls, the last with one. The stroke is set in the first chunk
    // alone, so the others rely on the pen carried over between calls.
    for (size_t i = 0; i < ops.size(); i += 50)
        r.add(ops.data() + i, std::min<size_t>(50, ops.size() - i), st);
    r.endStream(st);
    return image;
}

TEST(RasterizerTest, FailingItemOnEitherThreadReachesTheCaller) {
    const std::vector<DrawOp> ops = pass();
    for (bool stream : {false, true}) {
        Rasterizer reference;
        reference.setOptions(twoThreads(stream));
        const QImage expected = stream ? drawStreamed(reference, ops) : drawBatch(reference, ops);
        // Without a split no band starts below row 0, and the workerFails case would never throw.
        ASSERT_GT(reference.lastSplit(), 0);
        for (bool workerFails : {false, true}) {
            Rasterizer r;
            r.setOptions(twoThreads(stream));
            int drawn = 0;
            r.setItemHook([&](int bandTop) {
                // The counter moves only in the chosen band because && stops early, so the other
                // thread never touches it. The throw comes at that band's 20th item, with work
                // already under way.
                if ((bandTop > 0) == workerFails && ++drawn == 20) throw std::bad_alloc();
            });
            EXPECT_THROW(stream ? drawStreamed(r, ops) : drawBatch(r, ops), std::bad_alloc)
                << "stream " << stream << " worker " << workerFails;
            // The next pass is drawn whole.
            r.setItemHook(nullptr);
            const QImage again = stream ? drawStreamed(r, ops) : drawBatch(r, ops);
            EXPECT_EQ(test::pictureDifference(
                          again, expected,
                          "after-failure-" + std::to_string(stream) + std::to_string(workerFails)),
                      "")
                << "stream " << stream << " worker " << workerFails;
        }
    }
}

TEST(RasterizerTest, ClearingAsideIsWaitedFor) {
    Rasterizer r;
    r.setOptions(twoThreads(false));
    QImage image(700, 500, QImage::Format_ARGB32_Premultiplied);
    // Starts from 0, so the corner checks pass only if the clearing reached both ends.
    image.fill(0u);
    r.clearAside(image, 0xFF112233u);
    r.settle();
    EXPECT_EQ(image.pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(image.pixel(699, 499), 0xFF112233u);
    // A render after a clearing aside waits for it before it draws.
    r.clearAside(image, 0xFFFFFFFFu);
    const std::vector<DrawOp> ops = {DrawOp::setStroke(0xFF000000u, 4),
                                     DrawOp::line({0, 250}, {700, 250})};
    PenState st;
    // No background is given here, so the white at row 100 can come only from the clearing.
    r.render(image, ops.data(), ops.size(), st, Method::Fast);
    EXPECT_EQ(image.pixel(350, 250), 0xFF000000u);
    EXPECT_EQ(image.pixel(350, 100), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ramelo::raster
