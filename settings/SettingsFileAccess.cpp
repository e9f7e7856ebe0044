#include "settings/SettingsFileAccess.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <utility>

#include "fileio/FileReplacer.h"
#include "settings/Settings.h"

namespace ramelo {

namespace {

// Asks for large pages where a large buffer not yet touched lies: a 200 MB file read into fresh
// memory otherwise costs a page fault every 4 KB, which takes longer than the reading. Only
// advice: where it is not taken, nothing changes.
void adviseLargePages(void* start, size_t bytes) {
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    if (bytes < 4 * kLarge) return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kLarge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

std::function<bool()>& beforeReplaceHook() {
    static std::function<bool()> hook;
    return hook;
}

std::function<void(qint64)>& allocationHook() {
    static std::function<void(qint64)> hook;
    return hook;
}

FileStamp stampOf(const struct stat& st) {
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QString lockPathOf(const QString& path) {
    return path + QStringLiteral(".lock");
}

}  // namespace

SettingsFileBytes readSettingsFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {errno == ENOENT || errno == ENOTDIR ? SettingsFileBytes::State::Missing
                                                    : SettingsFileBytes::State::Unreadable,
                {},
                {}};
    }
    SettingsFileBytes result{SettingsFileBytes::State::Unreadable, {}, {}};
    struct stat st {};
    if (::fstat(fd, &st) == 0) result.stamp = stampOf(st);
    if (result.stamp.inode != 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxSettingsFileBytes) {
        QByteArray bytes;
        try {
            if (const auto& hook = allocationHook()) hook(qint64(st.st_size));
            bytes = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
        } catch (...) {
            ::close(fd);
            throw;
        }
        adviseLargePages(bytes.data(), size_t(bytes.size()));
        qsizetype got = 0;
        bool ok = true;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            got += n;
        }
        if (ok) {
            bytes.truncate(got);  // the file shrank meanwhile
            result.state = SettingsFileBytes::State::Read;
            result.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

FileStamp settingsFileStamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return stampOf(st);
}

bool settingsFileUnchanged(const QString& path, const SettingsFileBytes& before) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return before.state == SettingsFileBytes::State::Missing &&
               (errno == ENOENT || errno == ENOTDIR);
    }
    struct stat st {};
    bool same = before.state == SettingsFileBytes::State::Read && ::fstat(fd, &st) == 0 &&
                S_ISREG(st.st_mode) && stampOf(st) == before.stamp;
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qsizetype at = 0;
    while (same) {
        const ssize_t n = ::read(fd, piece.data(), size_t(kPiece));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            same = n == 0 && at == before.bytes.size();
            break;
        }
        same = at + n <= before.bytes.size() &&
               std::memcmp(piece.constData(), before.bytes.constData() + at, size_t(n)) == 0;
        at += n;
    }
    ::close(fd);
    return same;
}

bool replaceSettingsFile(const QString& target,
                         const std::function<bool(const SettingsByteSink&)>& write) {
    // The temporary file is named after the settings file, so that the next start finds what a
    // killed save left (removeStrayTemporaryFiles), and the folder is synced after the rename.
    FileReplacer file(target,
                      {.tempName = FileReplacer::TempName::AfterTarget, .syncFolder = true});
    if (file.open()) return false;
    // The document's pieces through a buffer: few writes for the many short pieces of an edit,
    // one for each long run of unchanged bytes. An exception on the way (out of memory) leaves
    // no half-written file behind: the replacer removes it.
    QByteArray buffer;
    constexpr qsizetype kBuffer = qsizetype(64) << 10;
    buffer.reserve(kBuffer);
    auto flush = [&] {
        const bool ok = file.write(buffer);
        buffer.clear();
        return ok;
    };
    const bool ok = write([&](QByteArrayView piece) {
        if (buffer.size() + piece.size() > kBuffer && !flush()) return false;
        if (piece.size() >= kBuffer) return file.write(piece);
        buffer.append(piece);
        return true;
    });
    if (!ok || !flush() || file.finish()) return false;  // the replacer removes the file
    if (const auto& hook = beforeReplaceHook(); hook && !hook()) return false;
    return !file.commit();
}

bool settingsModeAllowsWriting(const QString& path) {
    return modeLetsUsWrite(path);
}

std::string settingsWriteErrorText(const QString& path) {
    return QCoreApplication::translate("Settings", "%1 に書き込めません")
        .arg(QFileInfo(path).absoluteFilePath())
        .toStdString();
}

SettingsFileLock::SettingsFileLock(const QString& path, int waitMs) : lock_(lockPathOf(path)) {
    if (lock_.tryLock(waitMs)) return;
    if (lock_.error() != QLockFile::LockFailedError) {  // no right to make it
        throw SettingsWriteError(settingsWriteErrorText(path));
    }
    qint64 pid = 0;
    QString host;
    QString program;
    lock_.getLockInfo(&pid, &host, &program);
    throw SettingsLockedError(settingsWriteErrorText(path), pid, host, program);
}

void setSettingsBeforeReplaceHook(std::function<bool()> hook) {
    beforeReplaceHook() = std::move(hook);
}

void setSettingsAllocationHook(std::function<void(qint64)> hook) {
    allocationHook() = std::move(hook);
}

void removeStrayTemporaryFiles(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QStringList strays =
        folder.entryList({FileReplacer::tempPrefix(info.fileName()) + QStringLiteral("??????")},
                         QDir::Files | QDir::Hidden | QDir::System);
    if (strays.isEmpty()) return;
    QLockFile lock(lockPathOf(path));
    if (!lock.tryLock(0)) return;  // another instance is saving: its file is no stray
    for (const QString& name : strays) QFile::remove(folder.filePath(name));
}

}  // namespace ramelo
