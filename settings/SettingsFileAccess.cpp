#include "settings/SettingsFileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

const QString kTempInfix = QStringLiteral(".ramelo-save-");

bool writeAll(int fd, QByteArrayView bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString lockPathOf(const QString& path) {
    return path + QStringLiteral(".lock");
}

}  // namespace

SettingsFileBytes readSettingsFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {errno == ENOENT || errno == ENOTDIR ? SettingsFileBytes::State::Missing : SettingsFileBytes::State::Unreadable,
                {}, {}};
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return before.state == SettingsFileBytes::State::Missing && (errno == ENOENT || errno == ENOTDIR);
    struct stat st {};
    bool same = before.state == SettingsFileBytes::State::Read && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                stampOf(st) == before.stamp;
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
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    struct stat old {};
    const bool hadFile = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode)) return false;

    QString tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i) {
            static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
            suffix += QChar::fromLatin1(kChars[QRandomGenerator::global()->bounded(36)]);
        }
        tempPath = QDir(folder).filePath(info.fileName() + kTempInfix + suffix);
        // 0666 less the umask, as for any new file.
        fd = ::open(QFile::encodeName(tempPath).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const QByteArray nativeTemp = QFile::encodeName(tempPath);
    // The document's pieces through a buffer: few writes for the many short pieces of an edit,
    // one for each long run of unchanged bytes.
    QByteArray buffer;
    constexpr qsizetype kBuffer = qsizetype(64) << 10;
    buffer.reserve(kBuffer);
    auto flush = [&] {
        const bool ok = writeAll(fd, buffer);
        buffer.clear();
        return ok;
    };
    bool ok = false;
    try {
        ok = write([&](QByteArrayView piece) {
            if (buffer.size() + piece.size() > kBuffer && !flush()) return false;
            if (piece.size() >= kBuffer) return writeAll(fd, piece);
            buffer.append(piece);
            return true;
        });
    } catch (...) {  // out of memory on the way: no half-written file stays behind
        ::close(fd);
        ::unlink(nativeTemp.constData());
        throw;
    }
    ok = ok && flush() && ::fsync(fd) == 0;
    if (ok && hadFile) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        if (const auto& hook = beforeReplaceHook(); hook && !hook()) ok = false;
    }
    if (ok) ok = ::rename(nativeTemp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(nativeTemp.constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool settingsModeAllowsWriting(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
    mode_t bit = S_IWOTH;
    if (st.st_uid == ::geteuid()) {
        bit = S_IWUSR;
    } else if (st.st_gid == ::getegid()) {
        bit = S_IWGRP;
    } else {
        std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
        groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
        if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end()) bit = S_IWGRP;
    }
    return (st.st_mode & bit) != 0;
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
    const QStringList strays = folder.entryList({info.fileName() + kTempInfix + QStringLiteral("??????")},
                                                QDir::Files | QDir::Hidden | QDir::System);
    if (strays.isEmpty()) return;
    QLockFile lock(lockPathOf(path));
    if (!lock.tryLock(0)) return;  // another instance is saving: its file is no stray
    for (const QString& name : strays) QFile::remove(folder.filePath(name));
}

}  // namespace ramelo
