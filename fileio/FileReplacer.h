#pragma once
// Replacing a file whole or not at all. The new bytes go to a temporary file in the target's
// folder, every write is checked, and the temporary file takes the target's name only once all
// of it has been synced to the disk; on any failure it is removed and the old file stays as it
// was. The settings file and the pictures are written through this one replacer.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

namespace ramelo {

class FileReplacer {
  public:
    // How the temporary file beside the target is named.
    enum class TempName {
        Hidden,       // ".ramelo-save-" and a random hex number
        AfterTarget,  // tempPrefix(target's name) and six random letters or digits
    };
    struct Options {
        TempName tempName = TempName::Hidden;
        // The commit counts toward committedFileCount() and calls the after-commit hook.
        bool counted = false;
        // The folder is synced after the rename, so that the new name itself survives a crash.
        bool syncFolder = false;
    };
    // Nothing on success, else the system's description of why not.
    using Result = std::optional<QString>;

    FileReplacer(QString path, Options options);
    ~FileReplacer();  // discards the temporary file unless committed
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Follows links to the file they name (the link stays) and creates the temporary file,
    // with the mode and, when we run as root, the owner of the file it will replace. Refuses a
    // folder, anything that is not a regular file, and an existing file whose permission bits
    // do not let us write it, also as root. The temporary file is known to
    // abandonUnfinishedFiles() until it is committed or discarded.
    [[nodiscard]] Result open();
    // The temporary file's descriptor, from open() until finish().
    int handle() const { return fd_; }
    // Writes all of `bytes` (interrupted writes are carried on); false on failure, whose cause
    // finish() reports.
    [[nodiscard]] bool write(QByteArrayView bytes);
    // Syncs and closes the temporary file without putting it in place yet. On failure (an
    // earlier write's too) the temporary file is removed.
    [[nodiscard]] Result finish();
    // finish() unless done, then renames the temporary file over the target. On failure the
    // temporary file is removed and the target is untouched.
    [[nodiscard]] Result commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    // The start of the name of every temporary file of TempName::AfterTarget beside a file
    // named `fileName`; six letters or digits follow.
    static QString tempPrefix(const QString& fileName);

  private:
    QString path_;
    Options options_;
    QByteArray target_;  // the file that is replaced, links resolved
    QByteArray temp_;
    int fd_ = -1;
    int writeError_ = 0;  // the errno of the first failed write
    bool open_ = false;   // a temporary file exists and is ours
    bool written_ = false;
};

// Whether the permission bits of the file at `path` let us write it, read as for an ordinary
// user: root's privilege to write anything is not used to replace a file its owner made
// read-only. True where there is no file; false where it cannot be looked at.
bool modeLetsUsWrite(const QString& path);

// Removes the temporary file of every replacement still in progress and holds every commit back
// for good: for a program that is about to end on a stop signal, so that it leaves only whole
// files.
void abandonUnfinishedFiles();

// How many counted files (FileReplacer::Options::counted) this program has committed so far.
// Counted as each takes its target's place, under the same lock as abandonUnfinishedFiles():
// after that call the count is final and names exactly the files that are in place.
int committedFileCount();

// Test seam: called after each counted commit has put its file in place, outside the lock
// (where a stop signal may come before the caller hears of the commit). Pass nullptr to remove.
void setAfterCommitHook(std::function<void()> hook);

}  // namespace ramelo
