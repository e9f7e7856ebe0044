#pragma once
// The settings file on the disk: reading it safely, telling whether it changed, the lock that
// makes two running copies save in turn, replacing it whole, and the temporary files a killed
// save left behind. What the bytes mean is IniDocument's business.

#include <QByteArray>
#include <QByteArrayView>
#include <QLockFile>
#include <QString>
#include <functional>
#include <string>

namespace ramelo {

// What tells one state of a file from another: its identity, size and time of change.
struct FileStamp {
    qint64 device = 0;
    qint64 inode = 0;  // 0: no file
    qint64 size = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The largest settings file that is read; a larger one reads as unreadable.
constexpr qint64 kMaxSettingsFileBytes = qint64(256) << 20;

// A settings file as read.
struct SettingsFileBytes {
    enum class State { Missing, Unreadable, Read };
    State state = State::Missing;
    QByteArray bytes;
    FileStamp stamp;
};

// Reads a settings file without ever blocking or reading without bound: the path is opened
// non-blocking (a FIFO with no writer, a device, would otherwise block or never end), and only a
// regular file of at most kMaxSettingsFileBytes is read, as far as its size at the opening.
// Throws std::bad_alloc when its buffer cannot be had.
SettingsFileBytes readSettingsFile(const QString& path);

// The stamp of what is at `path` now (following a link); an empty stamp when there is nothing.
FileStamp settingsFileStamp(const QString& path);

// Whether the file at `path` is still the one read as `before`: the same identity, size and
// time of change, and the same bytes, read and compared a piece at a time.
bool settingsFileUnchanged(const QString& path, const SettingsFileBytes& before);

// Whether the permission bits of the file at `path` (when there is one) let us write it, read
// as for an ordinary user: root's privilege to write anything is not used to replace a settings
// file that its owner made read-only.
bool settingsModeAllowsWriting(const QString& path);

// The text of a refused save of `path`.
std::string settingsWriteErrorText(const QString& path);

// The settings file's lock (a QLockFile beside it), held for the object's life. Waits up to
// `waitMs` while another living program holds it; a dead holder's lock is taken over at once.
// Throws SettingsLockedError when the wait runs out, SettingsWriteError when the lock cannot
// be made at all.
class SettingsFileLock {
  public:
    SettingsFileLock(const QString& path, int waitMs);
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

  private:
    QLockFile lock_;
};

// Receives the new text piece by piece; false stops the writing.
using SettingsByteSink = std::function<bool(QByteArrayView)>;

// Replaces the file at `target` with what `write` gives its sink: a new temporary file beside
// it ("RAMELO1.ini.ramelo-save-XXXXXX"), written, flushed to the disk, given the old file's
// mode, then renamed over it. Returns false, leaving the old file untouched and no temporary
// file behind, when any step fails or `write` returns false; an exception from `write` passes
// through, with the same guarantee.
bool replaceSettingsFile(const QString& target,
                         const std::function<bool(const SettingsByteSink&)>& write);

// Test seam: called when the new text is in the temporary file, before it replaces the file.
// Returning false abandons the write as a failed one. Pass nullptr to remove.
void setSettingsBeforeReplaceHook(std::function<bool()> hook);

// Test seam: called with the size of each buffer for a settings file's bytes before it is
// allocated; it may throw std::bad_alloc, as the allocation would. Pass nullptr to remove.
void setSettingsAllocationHook(std::function<void(qint64 bytes)> hook);

// Removes temporary files that a save killed half-way left beside `path`, unless another
// instance is saving right now.
void removeStrayTemporaryFiles(const QString& path);

}  // namespace ramelo
