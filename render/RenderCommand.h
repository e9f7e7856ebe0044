#pragma once
// The command-line renderer: draws trees with the window's drawing core into picture or SVG
// files, without a window.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "export/ReplacingFile.h"
#include "render/RenderJob.h"

namespace ramelo::render {

// A batch draws at most this many bytes of pictures at once: a batch of huge pictures is
// drawn one at a time, each then written on every worker.
constexpr int64_t kBatchPictureBytes = int64_t(1) << 30;

// How many files of the job a batch draws and writes at once.
int batchWorkers(const RenderJob& job);

// Draws the tree of `seed` and writes it to `path` in the format of its extension (SVG from the
// recorded operations, any other format from the picture). Nothing when written, otherwise why
// not (OutOfMemory when the picture cannot be allocated); nothing half-written is left behind.
[[nodiscard]] SaveResult renderTree(const RenderJob& job, uint64_t seed, const QString& path);
// The same, written and synced but not yet committed; `threads` is what the encoder may use.
[[nodiscard]] PreparedFile prepareTree(const RenderJob& job, uint64_t seed, const QString& path,
                                       int threads);

// The English message for a failed write, naming the file and the cause.
QString failureMessage(const SaveFailure& failure);

// The whole command on `arguments` (the program name first): parses them into a job and runs
// it. Prints help, version and errors itself; returns the exit code. Needs a QCoreApplication.
int runRenderCommand(const QStringList& arguments);

}  // namespace ramelo::render
