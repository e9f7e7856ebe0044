/*
 * Draws a batch of trees on several workers and puts the files in place one after another. The
 * first callback prepares a file and leaves it, or the text of its error, in a ring of slots; the
 * second takes the slots in file order and commits them. Errors cross over as text, so one
 * picture's exception stays within its callback, and the first error met in order becomes the
 * result.
 */
#include "render/StillBatch.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "export/WorkerPool.h"
#include "render/RenderCommand.h"

namespace ramelo::render {

QString writeStillBatch(const RenderJob& job, const std::function<void(int)>& committed) {
    const auto pathOf = [&job](int i) {
        return job.numbered ? numberedPath(job.output, i + 1, job.count) : job.output;
    };
    const int workers = batchWorkers(job);
    // What is left of the workers goes to each picture's encoder (a large PNG's strips).
    const int threads = std::max(1, (job.jobs > 0 ? job.jobs : machineWorkers()) / workers);
    // Files 0 and `ahead` share a slot, so a file may be prepared only once the one `ahead` places
    // before it has been committed.
    const int ahead = 2 * workers;
    struct Ready {
        PreparedFile file;
        QString error;  // what went wrong before there was a file to commit
    };
    std::vector<Ready> ready(static_cast<size_t>(ahead));
    QString error;
    try {
        runInOrder(
            job.count, workers, ahead,
            [&](int i) {
                const QString path = pathOf(i);
                Ready& r = ready[size_t(i % ahead)];
                // Clears what the slot's previous file left behind.
                r = Ready{};
                try {
                    // Seeds wrap round past 2^64 - 1.
                    r.file = prepareTree(job, job.seed + uint64_t(i), path, threads);
                } catch (const std::bad_alloc&) {
                    r.error =
                        QStringLiteral("not enough memory to draw the tree for \"%1\"").arg(path);
                } catch (const std::exception& e) {
                    r.error = QString::fromStdString(e.what());
                }
            },
            [&](int i) {
                Ready& r = ready[size_t(i % ahead)];
                if (r.error.isEmpty()) {
                    if (const SaveResult failure = r.file.commit())
                        r.error = failureMessage(*failure);
                }
                if (!r.error.isEmpty()) {
                    // Returning false ends the batch here, so this error is not overwritten by a
                    // later file's.
                    error = r.error;
                    return false;
                }
                committed(i);
                return true;
            });
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory to draw the trees");
    } catch (const std::exception& e) {  // a worker thread that cannot be started
        error = QString::fromStdString(e.what());
    }
    return error;
}

}  // namespace ramelo::render
