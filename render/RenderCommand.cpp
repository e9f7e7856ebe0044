// Runs the job of ramelo-render's command line: the seed, the progress bar, the stills or the
// growth animations, the report of a stop signal, the messages of a failure and the exit code.

#include "render/RenderCommand.h"

#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "export/AnimationFile.h"
#include "export/PictureFile.h"
#include "export/WorkerPool.h"
#include "render/PassOutput.h"
#include "render/StillBatch.h"
#include "render/StopSignal.h"
#include "tree/DisplayList.h"
#include "tree/RandomSource.h"

namespace ramelo::render {

namespace {

void printError(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", kCommandName, text.toUtf8().constData());
}

// Redraws the bar in place: the carriage return goes back to the start of the line, and the
// newline comes only with the last step. For 7 of 20, filled is 7 x 30 / 20 = 10, so ten marks are
// printed and twenty blanks pad the rest. `total` must not be 0.
void showProgress(int done, int total) {
    constexpr int kBar = 30;
    const int filled = int(int64_t(done) * kBar / total);
    std::fprintf(stderr, "\r[%.*s%*s] %d/%d", filled, "##############################",
                 kBar - filled, "", done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

// The smallest of three bounds: the workers, the files, and the pictures that fit the memory
// budget at 4 bytes a pixel. A 4000x4000 job at scale 2 takes 256000000 bytes a picture, so
// 1073741824 / 256000000 allows 4 at once.
int batchWorkers(const RenderJob& job) {
    const int jobs = job.jobs > 0 ? job.jobs : machineWorkers();
    const int64_t picture = int64_t(job.width) * job.scale * int64_t(job.height) * job.scale * 4;
    // The inner 1 prevents a division by zero, the outer one lets a picture larger than the whole
    // budget still be drawn, alone.
    const int64_t byMemory =
        std::max<int64_t>(1, kBatchPictureBytes / std::max<int64_t>(1, picture));
    return int(std::min<int64_t>({jobs, job.count, byMemory}));
}

SaveResult renderTree(const RenderJob& job, uint64_t seed, const QString& path) {
    return prepareTree(job, seed, path, job.jobs).commit();
}

// The encoder gets `threads` rather than job.jobs, so a caller preparing several files at once can
// divide the workers among them.
PreparedFile prepareTree(const RenderJob& job, uint64_t seed, const QString& path, int threads) {
    RecordingCanvas recording;
    SeededRandom random(seed);
    drawTree(job.params, passFrame(job), recording, random);
    return preparePass(recording.list(),
                       PassOutput{job.background, job.scale, job.pngLevel, threads}, path);
}

QString failureMessage(const SaveFailure& failure) {
    using Kind = SaveFailure::Kind;
    const QString file = QFileInfo(failure.path).absoluteFilePath();
    // The cause brings its own colon, so a message without one ends cleanly after the file name.
    const QString cause =
        failure.cause.isEmpty() ? QString() : QStringLiteral(": ") + failure.cause;
    switch (failure.kind) {
        case Kind::UnknownFormat:
            // Quotes the path as it was given, not made absolute, and fills both places in one
            // call, so a "%2" inside the path is not taken for a place to fill.
            return QStringLiteral("\"%1\": %2")
                .arg(failure.path, failure.cause.isEmpty()
                                       ? QStringLiteral("the extension names no format this "
                                                        "command writes")
                                       : failure.cause);
        case Kind::CannotCreate:
            return QStringLiteral("cannot create \"%1\"%2").arg(file, cause);
        case Kind::WriteFailed:
            return QStringLiteral("cannot write \"%1\"%2; nothing was replaced").arg(file, cause);
        case Kind::EncodeFailed:
            return QStringLiteral("the encoder failed to write \"%1\"%2").arg(file, cause);
        case Kind::OutOfMemory:
            return QStringLiteral("not enough memory to write \"%1\"%2").arg(file, cause);
        case Kind::TooLarge:
            return QStringLiteral("cannot write \"%1\"%2").arg(file, cause);
    }
    // Reached only by a value that matches no case; without a default label, a compiler that
    // checks enum switches can point out a new Kind.
    return file;
}

int runRenderCommand(const QStringList& arguments) {
    ParsedCommand parsed = parseRenderCommand(arguments);
    // Without a job the parser has already settled the exit code; its text goes to stdout, its
    // error and the hint to stderr.
    if (!parsed.job) {
        std::fputs(parsed.out.toUtf8().constData(), stdout);
        if (!parsed.error.isEmpty()) printError(parsed.error);
        if (parsed.helpHint) {
            std::fprintf(stderr, "Try '%s --help' for more information.\n", kCommandName);
        }
        return parsed.exitCode;
    }
    RenderJob& job = *parsed.job;

    // A seed taken from the clock is printed, since it is what lets the same trees be drawn again.
    if (!job.seedGiven) {
        job.seed = SeededRandom::clockSeed();
        std::fprintf(stderr, "%s: seed %llu\n", kCommandName,
                     static_cast<unsigned long long>(job.seed));
    }

    // The bar counts files, or with --grow frames.
    const int steps = job.grow.enabled ? growFrameCount(job) : 1;
    // A single step needs no bar, and in a redirected stderr the carriage returns would only pile
    // up.
    const bool progress = job.count * steps > 1 && isatty(STDERR_FILENO);
    int done = 0;
    const auto stepDone = [&] {
        if (progress) showProgress(++done, job.count * steps);
    };
    // A stop signal ends the command at once: the file being written is discarded, the files
    // before it stay. What counts is what is in place: a file whose commit came before the
    // signal is written, even when the loop below has not heard of it yet.
    // Each file of the job is one commit, or with --grow to PNG one commit a frame.
    const int committedBefore = committedFileCount();
    const bool frameFiles =
        job.grow.enabled && animationFormatFor(job.output) == AnimationFormat::PngFrames;
    const int commitsPerFile = frameFiles ? steps : 1;
    // The job and the counts are captured by copy, so the report reads none of this function's
    // variables while the work below goes on.
    watchStopSignals([progress, job, committedBefore, commitsPerFile] {
        // The division counts whole files only: at 12 frames a file, 30 commits make 2 files
        // written and a third incomplete.
        const int written =
            std::min((committedFileCount() - committedBefore) / commitsPerFile, job.count);
        if (written == job.count) {
            return StopReport{progress ? QStringLiteral("\n") : QString(), kExitOk};
        }
        // Names the first file not yet complete; numbered names start at 1, hence written + 1.
        const QString path =
            job.numbered ? numberedPath(job.output, written + 1, job.count) : job.output;
        return StopReport{
            QStringLiteral("%1%2: stopped before \"%3\" was complete (%4 of %5 files written)")
                .arg(progress ? QStringLiteral("\n") : QString(), QString::fromLatin1(kCommandName),
                     path)
                .arg(written)
                .arg(job.count),
            kExitInterrupted};
    });
    const auto pathOf = [&job](int i) {
        return job.numbered ? numberedPath(job.output, i + 1, job.count) : job.output;
    };
    QString error;
    if (!job.grow.enabled) {
        error = writeStillBatch(job, [&stepDone](int) { stepDone(); });
    }
    // The first failure ends the loop, leaving earlier files in place. Tree i is drawn from seed +
    // i, so with seed 100 the third file is the tree that seed 102 gives as a first file.
    for (int i = 0; job.grow.enabled && i < job.count && error.isEmpty(); ++i) {
        const QString path = pathOf(i);
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one, or the message naming the path would never be used.
        try {
            renderGrowth(job, job.seed + uint64_t(i), path, stepDone);
        } catch (const PictureSaveError& e) {
            error = failureMessage(e.failure());
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("not enough memory to draw the tree for \"%1\"").arg(path);
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
    }
    if (!error.isEmpty()) {
        // The bar may have left the cursor on its own line; the newline keeps the message from
        // being appended to it.
        if (progress) std::fputc('\n', stderr);
        printError(error);
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace ramelo::render
