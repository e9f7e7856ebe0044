// ramelo-render --grow run as a program: every animation format read back by a decoder other
// than the writer's, the frame count and timing, the last frame against the still picture,
// bad combinations, a stop signal and the memory a large animation takes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QDeadlineTimer>
#include <QImageReader>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <set>

#include "render/RenderCommand.h"
#include "tests/render/RenderRun.h"

extern char** environ;

namespace ramelo {
namespace {

struct Frames {
    QList<QImage> images;
    QList<int> delays;  // milliseconds
    int loops = 0;      // QImageReader::loopCount(): -1 for ever
};

// Every frame of an animation, composed as a viewer shows it, by Qt's own GIF and WebP readers.
Frames readAnimation(const QString& file) {
    Frames f;
    QImageReader reader(file);
    while (reader.canRead()) {
        const QImage image = reader.read();
        if (image.isNull()) break;
        f.images << image.convertToFormat(QImage::Format_ARGB32);
        f.delays << reader.nextImageDelay();
    }
    f.loops = reader.loopCount();
    return f;
}

// The pixels that differ from the background.
int drawnPixels(const QImage& image, QRgb background) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) n += row[x] != background;
    }
    return n;
}

// Squared distance of two colours.
int distance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

class GrowCommandTest : public RenderCommandTest {
  protected:
    // Preset D (winding branches, autumn leaves, every random option) of a fixed seed.
    const QStringList tree_ = {"--preset", "D", "--seed", "7", "--size", "400x300"};
    static constexpr int kLevels = 7;  // preset D's NB
};

TEST_F(GrowCommandTest, EveryFormatGrowsFromTheTrunkToTheStillPicture) {
    struct Case {
        QString out;
        QStringList extra;
        bool exact;  // GIF keeps the nearest palette colour
    } cases[] = {
        {"g.webp", {}, true},
        {"t.webp", {"--background", "transparent"}, true},
        {"g.gif", {}, false},
        {"g.png", {}, true},
    };
    const int tween = 2;
    const int frames = 1 + kLevels * (tween + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        const QString still = c.out + ".still.png";
        ASSERT_EQ(run(QStringList{"-o", still} + tree_ + c.extra).exitCode, 0);
        const Outcome r = run(QStringList{"-o", c.out, "--grow", "--tween", "2", "--frame-ms",
                                          "120", "--hold-ms", "900"} +
                              tree_ + c.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        Frames f;
        if (c.out.endsWith(".png")) {
            for (int i = 1; i <= frames + 1; ++i) {
                const QString name = QStringLiteral("g-%1.png").arg(i, 4, 10, QLatin1Char('0'));
                if (QFile::exists(path(name)))
                    f.images << QImage(path(name)).convertToFormat(QImage::Format_ARGB32);
            }
        } else {
            f = readAnimation(path(c.out));
            EXPECT_EQ(f.loops, -1);
            ASSERT_EQ(f.delays.size(), frames);
            for (int i = 0; i + 1 < frames; ++i) EXPECT_EQ(f.delays[i], 120) << i;
            EXPECT_EQ(f.delays.back(), 900);
        }
        ASSERT_EQ(f.images.size(), frames);

        const QImage expected = QImage(path(still)).convertToFormat(QImage::Format_ARGB32);
        const QImage& last = f.images.back();
        ASSERT_EQ(last.size(), expected.size());
        if (c.exact) {
            // Transparent pixels compared by alpha alone.
            EXPECT_EQ(last.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        } else {
            // Every pixel has the used colour nearest to the still picture's.
            std::set<QRgb> used;
            for (const QImage& image : f.images)
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) used.insert(image.pixel(x, y));
            ASSERT_LE(used.size(), 256u);
            int wrong = 0;
            for (int y = 0; y < last.height(); ++y) {
                for (int x = 0; x < last.width(); ++x) {
                    const QRgb want = expected.pixel(x, y);
                    const int best = distance(want, last.pixel(x, y));
                    for (const QRgb u : used) wrong += distance(want, u) < best ? 1 : 0;
                }
            }
            EXPECT_EQ(wrong, 0);
        }

        // The trunk alone first, and no frame loses a pixel of the one before.
        const QRgb background = c.extra.isEmpty() ? 0xFFFFFFFFu : 0u;
        EXPECT_GT(drawnPixels(f.images[0], background), 0);
        for (int i = 1; i < frames; ++i) {
            EXPECT_GE(drawnPixels(f.images[i], background),
                      drawnPixels(f.images[i - 1], background))
                << "frame " << i;
        }
        EXPECT_LT(drawnPixels(f.images[0], background) * 10, drawnPixels(last, background));
    }
    // The PNG frames and nothing else: no temporary file is left.
    QStringList pngs = files().filter(QRegularExpression(QStringLiteral("^g-\\d+\\.png$")));
    EXPECT_EQ(pngs.size(), frames);
    EXPECT_EQ(files().size(), frames + 3 + 4);  // the frames, gif, two webp, four stills
}

// A lossless WebP shows every frame exactly as drawn (the PNG frames of the same growth), each
// for its time, opaque and transparent, and its bytes do not depend on the workers.
TEST_F(GrowCommandTest, LosslessWebpFramesAreTheFramesDrawnWhateverTheWorkers) {
    const int tween = 1;
    const int frames = 1 + kLevels * (tween + 1);
    for (const QString background : {"white", "transparent", "#336699"}) {
        SCOPED_TRACE(background.toStdString());
        const QStringList grow =
            QStringList{"--grow", "--tween", "1", "--frame-ms", "70", "--background", background} +
            tree_;
        ASSERT_EQ(run(QStringList{"-o", "f.png"} + grow).exitCode, 0);
        ASSERT_EQ(run(QStringList{"-o", "one.webp", "--jobs", "1"} + grow).exitCode, 0);
        ASSERT_EQ(run(QStringList{"-o", "many.webp", "--jobs", "5"} + grow).exitCode, 0);
        EXPECT_EQ(bytes("many.webp"), bytes("one.webp"));
        const Frames f = readAnimation(path("many.webp"));
        ASSERT_EQ(f.images.size(), frames);
        for (int i = 0; i < frames; ++i) {
            const QImage drawn =
                QImage(path(QStringLiteral("f-%1.png").arg(i + 1, 4, 10, QLatin1Char('0'))))
                    .convertToFormat(QImage::Format_ARGB32);
            // Transparent pixels compared by alpha alone.
            EXPECT_EQ(f.images[i].convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied))
                << "frame " << i;
            EXPECT_EQ(f.delays[i], i + 1 < frames ? 70 : 1500) << "frame " << i;
        }
        for (const QString& name : files()) ASSERT_TRUE(QFile::remove(path(name)));
    }
}

// The GIF's frames are matched to the palette on the workers and written in order: the same
// file whatever their number.
TEST_F(GrowCommandTest, AGifIsTheSameWhateverTheWorkers) {
    const QStringList grow = QStringList{"--grow", "--tween", "2"} + tree_;
    ASSERT_EQ(run(QStringList{"-o", "one.gif", "--jobs", "1"} + grow).exitCode, 0);
    ASSERT_EQ(run(QStringList{"-o", "many.gif", "--jobs", "7"} + grow).exitCode, 0);
    ASSERT_GT(bytes("one.gif").size(), 1000);
    EXPECT_EQ(bytes("many.gif"), bytes("one.gif"));
}

TEST_F(GrowCommandTest, QualityMakesALossyWebpCloseToTheStillPicture) {
    ASSERT_EQ(run(QStringList{"-o", "still.png"} + tree_).exitCode, 0);
    ASSERT_EQ(run(QStringList{"-o", "exact.webp", "--grow"} + tree_).exitCode, 0);
    const Outcome r = run(QStringList{"-o", "lossy.webp", "--grow", "--quality", "80"} + tree_);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Frames f = readAnimation(path("lossy.webp"));
    ASSERT_EQ(f.images.size(), 1 + kLevels);
    const QImage still = QImage(path("still.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage& last = f.images.back();
    ASSERT_EQ(last.size(), still.size());
    double sum = 0;
    for (int y = 0; y < last.height(); ++y) {
        for (int x = 0; x < last.width(); ++x) {
            const QRgb a = last.pixel(x, y), b = still.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
        }
    }
    const double mean = sum / (3.0 * last.width() * last.height());
    EXPECT_GT(mean, 0.0);  // lossy indeed
    EXPECT_LT(mean, 8.0);  // 4 measured; the bare tree of the frame before differs by about 20
    EXPECT_LT(bytes("lossy.webp").size(), bytes("exact.webp").size());
}

TEST_F(GrowCommandTest, BadCombinationsExitWithTwoAndWriteNothing) {
    const QList<QStringList> cases = {
        {"-o", "x.jpg", "--grow"},
        {"-o", "x.svg", "--grow"},
        {"-o", "x.bmp", "--grow"},
        {"-o", "x.gif", "--tween", "2"},       // no --grow
        {"-o", "x.gif", "--frame-ms", "100"},  // no --grow
        {"-o", "x.gif", "--hold-ms", "100"},   // no --grow
        {"-o", "x.webp", "--quality", "80"},   // no --grow
        {"-o", "x.gif", "--grow", "--quality", "80"},
        {"-o", "x.webp", "--grow", "--quality", "101"},
        {"-o", "x.gif", "--grow", "--tween", "-1"},
        {"-o", "x.gif", "--grow", "--tween", "101"},
        {"-o", "x.gif", "--grow", "--tween", "two"},
        {"-o", "x.gif", "--grow", "--frame-ms", "0"},
        {"-o", "x.gif", "--grow", "--frame-ms", "60001"},
        {"-o", "x.gif", "--grow", "--hold-ms", "600001"},
        {"-o", "x.gif", "--grow", "--background", "transparent"},
        {"-o", "x.webp", "--grow", "--size", "16384x10"},
    };
    for (const QStringList& args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

TEST_F(GrowCommandTest, UnwritableTargetsExitWithOneAndLeaveNothing) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken.gif")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken.webp")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken-0001.png")));
    const QStringList before = files();
    for (const QString out : {"missing/x.gif", "missing/x.webp", "missing/x.png", "taken.gif",
                              "taken.webp", "taken.png"}) {
        const Outcome r = run(QStringList{"-o", out, "--grow"} + tree_);
        EXPECT_EQ(r.exitCode, 1) << out.toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(files(), before);
}

TEST_F(GrowCommandTest, StopSignalLeavesNoHalfWrittenAnimation) {
    // An old file of the same name stays as it was.
    for (const QString out : {"s.gif", "s.webp"}) {
        SCOPED_TRACE(out.toStdString());
        QFile old(path(out));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(RAMELO_RENDER_EXE),
                QStringList{"-o", out, "--grow", "--tween", "100"} + tree_);
        ASSERT_TRUE(p.waitForStarted());
        // 701 frames: the signal comes while they are being written, as soon as the temporary
        // file beside the old one shows that writing has begun (a fixed wait let a fast machine
        // finish first).
        QDeadlineTimer deadline(60000);
        while (files().size() < 2 && p.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(2);
        ASSERT_EQ(p.state(), QProcess::Running) << "finished before it could be stopped";
        p.terminate();  // SIGTERM
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), render::kExitInterrupted);
        EXPECT_TRUE(p.readAllStandardError().contains("stopped before")) << "finished anyway";
        EXPECT_EQ(files(), QStringList{out});
        EXPECT_EQ(bytes(out), "old");
        QFile::remove(path(out));
    }
}

// The largest resident size of a finished child, in KiB.
long peakKiB(const QStringList& args, const QString& dir, int* exitCode) {
    std::vector<std::string> argv = {RAMELO_RENDER_EXE};
    for (const QString& a : args) argv.push_back(a.toStdString());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.toLocal8Bit().constData());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return usage.ru_maxrss;
}

TEST_F(GrowCommandTest, LargeAnimationHoldsABoundedNumberOfFrames) {
    if (std::getenv("RAMELO_SANITIZED")) {
        GTEST_SKIP() << "the sanitizer's own memory hides the frames'";
    }
    // Frames of 1920 x 1080, 8 MB each: the animation of 64 frames may take no more memory than
    // the one of 36, give or take three frames. (A lossless WebP encodes a few frames at once,
    // up to a fixed budget, which both fill.) (Every child's peak counts the size of this test
    // program too, so nothing is read here before the last child has run.)
    const QStringList big = {"--preset", "D", "--seed", "7", "--size", "960x540", "--scale", "2"};
    const long frameKiB = 1920 * 1080 * 4 / 1024;
    for (const QString out : {"big.gif", "big.webp"}) {
        SCOPED_TRACE(out.toStdString());
        int code = -1;
        const long more =
            peakKiB(QStringList{"-o", out, "--grow", "--tween", "8"} + big, dir_.path(), &code);
        ASSERT_EQ(code, 0);
        const long fewer =
            peakKiB(QStringList{"-o", out, "--grow", "--tween", "4"} + big, dir_.path(), &code);
        ASSERT_EQ(code, 0);
        EXPECT_LT(more - fewer, 3 * frameKiB)
            << more << " KiB for 64 frames, " << fewer << " KiB for 36";
    }
    EXPECT_EQ(readAnimation(path("big.gif")).images.size(), 36);
    EXPECT_EQ(readAnimation(path("big.webp")).images.size(), 36);
}

}  // namespace
}  // namespace ramelo
