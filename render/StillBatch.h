#pragma once
// ramelo-render --count without --grow: the still pictures of a batch drawn and written on a
// pool of workers.

#include <QString>
#include <functional>

namespace ramelo::render {

struct RenderJob;

// Draws and writes the job's pictures, file i with the seed job.seed + i, on batchWorkers(job)
// workers. Each file is written and synced to a temporary file on its worker and put in place
// here, in the order of the files, so that what is on disk at any moment (after a failure or a
// stop signal too) is what one worker would have left: whole files, numbered from the first
// without a gap. `committed(i)` is called once file i is in place. Returns the message of the
// first failure in that order, or an empty text.
QString writeStillBatch(const RenderJob& job, const std::function<void(int)>& committed);

}  // namespace ramelo::render
