#include "raster/Rasterizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "raster/Band.h"
#include "raster/BandWorker.h"
#include "raster/CoreBudget.h"
#include "raster/ItemBuilder.h"
#include "raster/PlainPainter.h"
#include "raster/RowExtents.h"
#include "raster/SimdLevel.h"
#include "raster/SplitPlanner.h"

namespace ramelo::raster {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

struct Rasterizer::Impl {
    Options options;
    ItemBuilder builder;
    ItemHook hook;
    BatchQueue queue;
    // Declared after everything its jobs touch, so that it is gone before they are.
    BandWorker worker;

    // The pass being drawn (set before a job starts, read by it).
    uchar* base = nullptr;
    qsizetype bpl = 0;
    QSize pic;
    int split = 0;
    bool clearing = false;
    uint32_t clearColour = 0;
    // A streamed pass: when it began, and what the worker's band took (written by the job,
    // read after worker.wait()).
    bool streaming = false;
    Clock::time_point passStart;
    double workerClear = 0, workerDraw = 0, workerWait = 0;
    // The split of the last streamed pass as a share of the picture's height.
    double splitShare = 0.4;

    // What the bands drew into the picture, row by row; and the picture it holds for: the
    // last one cleared, which is (while `valid`) the background wherever nothing was drawn.
    RowExtents extents;
    struct Kept {
        const uchar* bits = nullptr;
        qsizetype bpl = 0;
        QSize size;
        uint32_t colour = 0;
        bool valid = false;
    } kept;
    bool nextKept = false;  // the caller's word that the next pass's picture is the last one

    // Before a pass draws into `image`: with `clear`, whether it may clear only what the last
    // pass drew (the same picture, untouched since, the same colour); otherwise every row.
    void planClear(const QImage& image, const uint32_t* clear) {
        const bool promised = std::exchange(nextKept, false);
        const bool same = kept.valid && kept.bits == image.constBits() &&
                          kept.bpl == image.bytesPerLine() && kept.size == image.size() &&
                          extents.height() == image.height() && extents.width() == image.width();
        if (clear) {
            if (!(promised && same && kept.colour == *clear))
                extents.reset(image.width(), image.height());
            kept = Kept{image.constBits(), image.bytesPerLine(), image.size(), *clear, true};
        } else if (!same) {
            // Drawing onto a picture this rasteriser did not clear: its content is unknown.
            extents.reset(image.width(), image.height());
            kept.valid = false;
        }
    }

    void clearRows(int top, int bottom) { extents.clear(base, bpl, top, bottom, clearColour); }

    ~Impl() {
        if (streaming) {
            try {
                PenState scratch;
                endStream(scratch);
            } catch (...) {
                // Nobody is left to tell.
            }
        }
    }

    ItemBuilder::Parts parts() const {
        return {options.lines, options.sprites, options.ownCurves, options.covers};
    }

    void startPass(QImage& image, const uint32_t* clear) {
        planClear(image, clear);
        builder.startPass(image.size(), parts());
        pic = image.size();
        base = image.bits();
        bpl = image.bytesPerLine();
        clearing = clear != nullptr;
        clearColour = clear ? *clear : 0;
    }

    // Clears (when asked) and draws the rows top .. bottom - 1 from every batch of the pass.
    void band(int top, int bottom) {
        if (clearing) clearRows(top, bottom);
        Band b(base, bpl, pic, top, bottom);
        b.setHook(&hook);
        b.setExtents(&extents);
        for (size_t i = firstShown(); i < builder.batchCount(); ++i)
            b.draw(builder.batch(i), builder.pens());
    }

    size_t firstShown() const {
        return firstShownBatch(builder.batchCount(),
                               [this](size_t i) -> const Batch& { return builder.batch(i); });
    }

    // Runs `mine` on this thread while the worker runs its job, then waits for the worker;
    // throws this thread's failure, else the worker's.
    template <class F>
    void alongside(F&& mine) {
        std::exception_ptr failure;
        try {
            mine();
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            worker.wait();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        if (failure) {
            kept.valid = false;  // a pass cut short: its picture counts as unknown
            std::rethrow_exception(failure);
        }
    }

    void renderBatch(QImage& image, const DrawOp* ops, size_t count, PenState& st,
                     const uint32_t* clear, bool threadsNow) {
        wakeWideLanes();  // up by the time the items are made
        startPass(image, clear);
        for (size_t i = 0; i < count; ++i) builder.add(ops[i], st);
        builder.flushHeld(st);
        const bool two = options.bands && threadsNow && pic.height() >= 64 &&
                         (builder.current().items.size() >= 256 ||
                          (clear && pic.width() * pic.height() >= (1 << 20)));
        if (!two) {
            band(0, pic.height());
            return;
        }
        split = middleRow(builder.rowCost(), pic.height());
        const int lower = split;
        worker.start([this, lower] { band(lower, pic.height()); });
        alongside([&] { band(0, lower); });
    }

    // ---- a pass streamed to the worker ------------------------------------------------------
    // The worker clears and draws the lower band while the pass is still working out its tree;
    // the caller's thread draws the upper band when the pass ends. Where the bands meet is
    // planned from the last streamed pass, so that both threads end at about the same time.

    void streamJob(int top) {
        wakeWideLanes();
        const auto t0 = Clock::now();
        if (clearing) clearRows(top, pic.height());
        workerClear = secondsSince(t0);
        double drawSecs = 0;
        Band b(base, bpl, pic, top, pic.height());
        b.setHook(&hook);
        b.setExtents(&extents);
        std::vector<const Batch*> next;
        double waitSecs = 0;
        for (;;) {
            const auto w0 = Clock::now();
            const bool more = queue.take(next);
            wakeWideLanes();  // it may have slept or looked out long
            waitSecs += secondsSince(w0);
            if (!more) break;
            const auto d0 = Clock::now();
            const size_t first =
                firstShownBatch(next.size(), [&](size_t i) -> const Batch& { return *next[i]; });
            for (size_t i = first; i < next.size(); ++i) b.draw(*next[i], builder.pens());
            drawSecs += secondsSince(d0);
        }
        workerDraw = drawSecs;
        workerWait = waitSecs;
    }

    void beginStream(QImage& image, const uint32_t* clear) {
        // This thread draws its band once the tree is worked out: its wide units are kept up
        // meanwhile, here and at every batch it hands over.
        wakeWideLanes();
        passStart = Clock::now();
        startPass(image, clear);
        split =
            std::clamp(static_cast<int>(std::lround(splitShare * pic.height())), 0, pic.height());
        queue.reset();
        workerClear = workerDraw = workerWait = 0;
        const int top = split;
        worker.start([this, top] { streamJob(top); });
        streaming = true;
    }

    // Hands the batch being filled to the worker and starts the next one.
    void hand() {
        wakeWideLanes();
        if (builder.current().items.empty()) return;
        queue.push(&builder.current());
        builder.newBatch();
    }

    // Operations come in runs: turning them one by one between the steps of the recursion
    // takes about twice as long.
    void addStreamed(const DrawOp* ops, size_t count, PenState& st) {
        for (size_t i = 0; i < count; ++i) builder.add(ops[i], st);
        if (builder.current().items.size() >= kBatchItems) hand();
    }

    void endStream(PenState& st) {
        streaming = false;
        double ready = 0, clearSecs = 0, drawSecs = 0;
        alongside([&] {
            struct Closer {  // the worker's band ends whatever happens here
                BatchQueue& q;
                ~Closer() { q.close(); }
            } closer{queue};
            builder.flushHeld(st);
            hand();
            queue.close();
            ready = secondsSince(passStart);
            const auto t0 = Clock::now();
            if (clearing) clearRows(0, split);
            clearSecs = secondsSince(t0);
            const auto d0 = Clock::now();
            Band b(base, bpl, pic, 0, split);
            b.setHook(&hook);
            b.setExtents(&extents);
            for (size_t i = firstShown(); i < builder.batchCount(); ++i)
                b.draw(builder.batch(i), builder.pens());
            drawSecs = secondsSince(d0);
        });
        const PassTimes times{ready,     clearSecs + workerClear, drawSecs, workerDraw, clearing,
                              workerWait};
        const int best = plannedSplit(builder.rowCost(), pic.height(), split, times);
        // Halfway from the last plan: one pass's times are noisy.
        if (pic.height() > 0)
            splitShare = (splitShare + static_cast<double>(best) / pic.height()) / 2;
    }
};

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;

void Rasterizer::setOptions(const Options& options) {
    impl_->options = options;
}

const Rasterizer::Options& Rasterizer::options() const {
    return impl_->options;
}

bool Rasterizer::secondThread() const {
    return !impl_->options.adaptive || CoreBudget::machine().coreToSpare();
}

void Rasterizer::render(QImage& image, const DrawOp* ops, size_t count, PenState& state,
                        Method method, const uint32_t* clear) {
    if (impl_->streaming) impl_->endStream(state);
    settle();
    if (method == Method::Plain || image.isNull()) {
        impl_->kept.valid = false;  // drawn without the bands: nothing is known of it
        impl_->nextKept = false;
        if (clear && !image.isNull()) image.fill(*clear);
        renderPlain(image, ops, count, state);
    } else {
        impl_->renderBatch(image, ops, count, state, clear, secondThread());
    }
}

void Rasterizer::samePicture(bool same) {
    impl_->nextKept = same;
}

void Rasterizer::clearAside(QImage& image, uint32_t colour) {
    if (impl_->streaming) {
        PenState scratch;
        impl_->endStream(scratch);
    }
    settle();
    impl_->planClear(image, &colour);
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    const int height = image.height();
    RowExtents* extents = &impl_->extents;
    impl_->worker.start([=] { extents->clear(bits, bpl, 0, height, colour); });
}

void Rasterizer::settle() {
    impl_->worker.wait();
}

bool Rasterizer::streamable(const QImage& image) const {
    const Options& o = impl_->options;
    return o.bands && o.stream && o.lines && !image.isNull() && image.height() >= 64 &&
           secondThread();
}

void Rasterizer::beginStream(QImage& image, PenState& state, const uint32_t* clear) {
    if (impl_->streaming) impl_->endStream(state);
    settle();
    impl_->beginStream(image, clear);
}

void Rasterizer::add(const DrawOp* ops, size_t count, PenState& state) {
    impl_->addStreamed(ops, count, state);
}

void Rasterizer::endStream(PenState& state) {
    if (impl_->streaming) impl_->endStream(state);
}

bool Rasterizer::streaming() const {
    return impl_->streaming;
}

int Rasterizer::lastSplit() const {
    return impl_->split;
}

void Rasterizer::setItemHook(ItemHook hook) {
    impl_->hook = std::move(hook);
}

}  // namespace ramelo::raster
