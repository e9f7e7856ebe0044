#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tree/TreeParams.h"

namespace ramelo {

// A write the file system refused; the message is "<full path> に書き込めません".
class SettingsWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A save that found the file's lock held by another program for longer than a save takes:
// another copy of this program that is alive, or a lock file that cannot be told stale (empty,
// or made on another machine). The message is that of SettingsWriteError; the rest says who
// holds the lock, as far as the lock file tells (pid 0 and empty names where it tells nothing).
class SettingsLockedError : public SettingsWriteError {
  public:
    SettingsLockedError(const std::string& message, qint64 pid, QString host, QString program)
        : SettingsWriteError(message),
          pid_(pid),
          host_(std::move(host)),
          program_(std::move(program)) {}
    qint64 pid() const { return pid_; }
    const QString& host() const { return host_; }
    const QString& program() const { return program_; }

  private:
    qint64 pid_;
    QString host_;
    QString program_;
};

// The main window's placement as the settings file keeps it (outer frame).
struct WindowPlacement {
    int Left = 5;
    int Top = 5;
    int Width = 800;
    int Height = 600;
    bool operator==(const WindowPlacement&) const = default;
};

// The settings file in use: "RAMELO1.ini" beside the executable, or, where that folder cannot
// be written, the same name in the per-user configuration folder. An installed copy (its
// executable in the install prefix's bin folder, or any copy of a build made for a package)
// uses the per-user folder unless a RAMELO1.ini already stands beside it (a portable copy).
QString settingsFilePath();
// The same choice for given folders: `executableFolder` when a file can be made there (for an
// installed copy: only when it already holds RAMELO1.ini), else `userConfigFolder` (made when
// missing).
QString settingsFilePathFor(const QString& executableFolder, const QString& userConfigFolder,
                            bool installedCopy = false);
// Whether `executableFolder` is the install prefix's bin folder `installedBinFolder`, symbolic
// links resolved (/bin and /usr/bin are one folder on Debian).
bool isInstalledLocation(const QString& executableFolder, const QString& installedBinFolder);
// Whether a new file can be made in `folder` (tried, not guessed from permission bits).
bool folderAcceptsFiles(const QString& folder);

// The six operations on the settings file. Each opens the file afresh and keeps nothing.
// Reads never fail for what a file holds; a file that cannot be held in memory throws
// std::bad_alloc. Each operation that writes is one save (IniWriteBatch): the file is read once
// and replaced once, whole, or not at all; a refused save throws SettingsWriteError
// (SettingsLockedError when another program holds the lock), and std::bad_alloc leaves the file
// as it was.

// Sections Window, Ramelo, Option and Application, every key in order. Also removes the
// temporary files of a save that was killed half-way.
void startupLoad(const QString& path, WindowPlacement& placement, TreeParams& params);
// Sections Window, Ramelo and Option.
void exitSave(const QString& path, const WindowPlacement& placement, const TreeParams& params);
// Memo of Memory1 .. Memory10.
std::array<QString, 10> loadSlotNames(const QString& path);
void saveSlotNames(const QString& path, const std::array<QString, 10>& names);
// Only the names given: a slot given none keeps the name the file holds at the save (another
// open copy's, perhaps) and gets an empty Memo only where it has none yet.
void saveChangedSlotNames(const QString& path, const std::array<std::optional<QString>, 10>& names);
// The fifteen shape parameters and the name into section `memoryName` ("Memory1" .. "Memory10"),
// then the seed of the tree when there is one.
void storeSlot(const QString& path, const QString& memoryName, const TreeParams& params,
               const QString& name, std::optional<uint64_t> seed = std::nullopt);
// The fifteen shape parameters of section `memoryName`, with the slot defaults (NB 0). Returns
// the seed the slot keeps: nothing when it has none or one that is not a seed.
std::optional<uint64_t> loadSlot(const QString& path, const QString& memoryName,
                                 TreeParams& params);

}  // namespace ramelo
