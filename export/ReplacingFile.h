#pragma once
// Replacing a picture file whole or not at all, through a QIODevice for the encoders, on
// fileio/FileReplacer: the data goes to a temporary file in the target's folder, every write is
// checked, and the temporary file takes the target's name only once all of it has been flushed
// and synced; on any failure it is removed and the old file stays as it was. Failures come back
// as data, and each user interface words them in its own language.

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// abandonUnfinishedFiles(), committedFileCount() and their test seam.
#include "fileio/FileReplacer.h"

namespace ramelo {

// Why a file was not saved.
struct SaveFailure {
    enum class Kind {
        UnknownFormat,  // the name's extension names no format; nothing was created
        CannotCreate,   // the file cannot be created or replaced (no right to write there, a
                        // folder that does not exist, a folder's name, a read-only file, a
                        // device or pipe)
        WriteFailed,    // writing, flushing or committing the data failed (a full disk)
        EncodeFailed,   // the encoder failed, or there is no picture to write
        OutOfMemory,    // the picture or a copy the encoder needs cannot be allocated
        TooLarge,       // the picture is larger than the format holds
    };
    Kind kind;
    QString path;   // the name as given
    QString cause;  // the system's description of the cause; empty where there is none
};

// Nothing when the file was saved, otherwise why not.
using SaveResult = std::optional<SaveFailure>;

// A failure carried as an exception, by writers that stop at the first one (the animations).
class PictureSaveError : public std::runtime_error {
  public:
    explicit PictureSaveError(SaveFailure failure);
    const SaveFailure& failure() const { return failure_; }

  private:
    SaveFailure failure_;
};

// Sits between a writer and the temporary file: gets the file's device and returns the device
// the writer writes to (tests put a device here that fails after some bytes).
using DeviceFilter = std::function<std::unique_ptr<QIODevice>(QIODevice& file)>;

class ReplacingFile {
  public:
    explicit ReplacingFile(QString path, DeviceFilter filter = {});
    ~ReplacingFile();  // discards the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file. Refuses (CannotCreate) a target that is a folder or any other
    // file that is not a regular one, and an existing file whose permission bits do not let us
    // write it, also when we run as root: such a file is never silently replaced.
    [[nodiscard]] SaveResult open();

    // Where the data goes; open only after open() succeeded. Every write is checked: after the
    // first failure the data is dropped (the writer still sees success) and commit() reports it.
    QIODevice& device();
    // True once a write has failed.
    bool writeFailed() const;

    // Flushes, syncs and closes the temporary file without putting it in place yet (a batch
    // does this on its workers and commits in order). WriteFailed for any failure on the way;
    // the temporary file is then removed.
    [[nodiscard]] SaveResult finishWriting();
    // Flushes and syncs the data (unless finishWriting() did) and puts the temporary file in
    // place of the target, which gets the mode (and, for root, the owner) of the file it
    // replaces. WriteFailed for any failure on the way; the old file is then untouched.
    [[nodiscard]] SaveResult commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    const QString& path() const { return path_; }

  private:
    struct Private;
    QString path_;
    DeviceFilter filter_;
    std::unique_ptr<Private> d_;
};

// A file written whole and synced that waits for its commit, or why it could not be written.
// Destroying it uncommitted removes the temporary file.
struct PreparedFile {
    std::unique_ptr<ReplacingFile> file;  // null after a failure
    SaveResult failure;
    // Puts the file in place; the failure when there is one.
    [[nodiscard]] SaveResult commit();
};

// writeReplacing without the commit: opens `path`, lets `write` write it, flushes and syncs it.
[[nodiscard]] PreparedFile prepareReplacing(const QString& path,
                                            const std::function<bool(QIODevice&)>& write,
                                            const DeviceFilter& filter = {});

// Opens `path`, lets `write` write it and commits it. WriteFailed when a write failed (whatever
// `write` returned), EncodeFailed when `write` returned false without a failed write.
[[nodiscard]] SaveResult writeReplacing(const QString& path,
                                        const std::function<bool(QIODevice&)>& write,
                                        const DeviceFilter& filter = {});

}  // namespace ramelo
