// Writing pictures: each format's encoder on a drawn tree, the PNG writer against Qt's PNG
// writer (what PNG files went through before), and a batch of 64 files as ramelo-render writes
// it against the same batch drawn and written one file at a time through Qt's PNG writer.
#include "bench/EncodeBench.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "export/PictureFile.h"
#include "export/PngWriter.h"
#include "raster/PainterCanvas.h"
#include "render/RenderCommand.h"
#include "tree/DisplayList.h"
#include "tree/RandomSource.h"
#include "tree/ScaledCanvas.h"
#include "tree/TreeDrawer.h"
#include "tree/TreeParams.h"

namespace {

using namespace ramelo;

// A fixed seed gives every run the same tree, so times and byte counts can be compared from one
// run to the next.
constexpr uint64_t kSeed = 20240601;

// Preset C (the tallest tree, twelve levels) drawn at the size, on white or on clear.
const QImage& treePicture(int width, int height, bool clear) {
    // Pictures are kept until the program ends, keyed by size and background. Google Benchmark may
    // call a benchmark function several times while it settles on an iteration count, and each
    // size and background is drawn just once. References into a std::map stay valid when other
    // entries are added, so the returned one can be held.
    static std::map<std::tuple<int, int, bool>, QImage> kept;
    QImage& image = kept[{width, height, clear}];
    // operator[] has just made a null image for a new key; that marks a picture still to be drawn.
    if (image.isNull()) {
        TreeParams params;
        applyPreset(params, 2);
        PainterCanvas canvas;
        // The colour has its alpha in the top byte: 0 is fully transparent, 0xFFFFFFFF opaque
        // white.
        canvas.setBackground(clear ? 0u : 0xFFFFFFFFu);
        SeededRandom random(kSeed);
        drawTree(params, PassFrame::forPicture(width, height), canvas, random);
        image = canvas.image();
    }
    return image;
}

// Chooses the encoder that BM_Encode times. Qt writes PNG whatever the format and level arguments
// say, so its table rows must name Png.
enum class Writer { Ours, Qt };

void BM_Encode(benchmark::State& state, PictureFormat format, Writer writer, PngLevel level,
               int width, int height, bool clear) {
    // Fetched before the timed loop, so that drawing the tree does not count as encoding.
    const QImage& image = treePicture(width, height, clear);
    qint64 bytes = 0;
    for (auto _ : state) {
        // A new buffer for each iteration, so its size afterwards is that of one encoded file. Its
        // growth is part of the measured time.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        bool ok = false;
        if (writer == Writer::Qt) {
            ok = QImageWriter(&buffer, "png").write(image);
        } else {
            EncodeOptions options;
            options.png.level = level;
            ok = encodePictureWith(image, format, buffer, options);
        }
        if (!ok) state.SkipWithError("the encoder failed");
        bytes = buffer.size();
        benchmark::DoNotOptimize(buffer.data().constData());
    }
    state.counters["bytes"] = double(bytes);
    // The value is for one iteration, and the flag multiplies it by the iteration count and
    // divides by the time. At 1920 x 1080 an iteration counts 2.0736 million pixels; if it takes
    // 20 ms, the counter shows about 104 a second.
    state.counters["MPixels/s"] = benchmark::Counter(double(width) * height / 1e6,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

constexpr int kBatch = 64;

// What ramelo-render --count 64 does, on the machine's cores.
void BM_Batch(benchmark::State& state, int width, int height) {
    QTemporaryDir dir;
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    for (auto _ : state) {
        const int code = render::runRenderCommand(
            {"ramelo-render", "--preset", "C", "--seed", "7", "--size", size, "--count",
             QString::number(kBatch), "-o", dir.filePath("b.png")});
        if (code != 0) state.SkipWithError("ramelo-render failed");
    }
    // The rate is pictures per second, and kInvert turns it into seconds per picture: a batch of
    // 64 that takes 3.2 s shows 0.05 s.
    state.counters["per picture"] = benchmark::Counter(
        kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same batch as it was written before: one file after another, each drawn and then written
// through Qt's PNG writer.
void BM_BatchQtSerial(benchmark::State& state, int width, int height) {
    QTemporaryDir dir;
    render::RenderJob job;
    applyPreset(job.params, 2);
    job.width = width;
    job.height = height;
    const PictureEncoder qtPng = [](const QImage& image, PictureFormat, QIODevice& device) {
        return QImageWriter(&device, "png").write(image);
    };
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            RecordingCanvas recording;
            // Seeds run from 7 to 70, starting at the one BM_Batch passes as --seed.
            SeededRandom random(7 + uint64_t(i));
            drawTree(job.params, PassFrame::forPicture(width, height), recording, random);
            PainterCanvas canvas;
            ScaledCanvas scaled(canvas, 1);
            recording.replay(scaled);
            // File numbers start at 1, so the batch runs from 1 to 64. Later iterations use the
            // same paths again.
            const QString path = render::numberedPath(dir.filePath("q.png"), i + 1, kBatch);
            // A result that tests true means failure here, the reverse of the encoders' bool.
            if (savePicture(canvas.image(), path, qtPng)) state.SkipWithError("the save failed");
        }
    }
    state.counters["per picture"] = benchmark::Counter(
        kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string sizeName(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

// Has to run before RunSpecifiedBenchmarks, which sees only what is registered by then.
void registerEncodeBenchmarks() {
    const int sizes[][2] = {{796, 402}, {1920, 1080}, {4096, 4096}};
    const struct {
        const char* name;
        PictureFormat format;
        Writer writer;
        PngLevel level;
        bool clear;
    } writers[] = {
        {"png", PictureFormat::Png, Writer::Ours, PngLevel::Default, false},
        {"png-qt", PictureFormat::Png, Writer::Qt, PngLevel::Default, false},
        {"png-small", PictureFormat::Png, Writer::Ours, PngLevel::Small, false},
        {"png-clear", PictureFormat::Png, Writer::Ours, PngLevel::Default, true},
        {"png-qt-clear", PictureFormat::Png, Writer::Qt, PngLevel::Default, true},
        {"jpg", PictureFormat::Jpeg, Writer::Ours, PngLevel::Default, false},
        {"tif", PictureFormat::Tiff, Writer::Ours, PngLevel::Default, false},
        {"gif", PictureFormat::Gif, Writer::Ours, PngLevel::Default, false},
        {"bmp", PictureFormat::Bmp, Writer::Ours, PngLevel::Default, false},
        {"webp", PictureFormat::Webp, Writer::Ours, PngLevel::Default, false},
    };
    for (const auto& s : sizes) {
        for (const auto& w : writers) {
            const std::string n = std::string("BM_Encode/") + w.name + "/" + sizeName(s[0], s[1]);
            // The name and the arguments are copied into the registered benchmark, so the local
            // string and tables may go once this function returns.
            benchmark::RegisterBenchmark(n.c_str(), BM_Encode, w.format, w.writer, w.level, s[0],
                                         s[1], w.clear)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // The largest picture ramelo-render draws, PNG only: once each, in seconds.
    for (const Writer writer : {Writer::Ours, Writer::Qt}) {
        const std::string n =
            std::string("BM_Encode/") + (writer == Writer::Qt ? "png-qt" : "png") + "/16384x16384";
        benchmark::RegisterBenchmark(n.c_str(), BM_Encode, PictureFormat::Png, writer,
                                     PngLevel::Default, 16384, 16384, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    }
    // Wall time is what makes the two batches comparable: the CPU time reported by default is the
    // main thread's and would miss work done on other threads.
    benchmark::RegisterBenchmark("BM_Batch/png/1920x1080", BM_Batch, 1920, 1080)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Batch/png-qt-serial/1920x1080", BM_BatchQtSerial, 1920, 1080)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
}
