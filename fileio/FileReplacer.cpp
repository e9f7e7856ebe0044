#include "fileio/FileReplacer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

// Written here rather than with QSaveFile: QSaveFile hides the name of its temporary file (which
// a stop signal must be able to remove), commits a file that a full disk has cut short (Qt 6.4
// takes a short write for success), and replaces a read-only file when we run as root.

namespace ramelo {

namespace {

// The temporary files of the replacements in progress, so that a stop signal can remove them.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::vector<QByteArray>& unfinished() {
    static std::vector<QByteArray> files;
    return files;
}

// Changed under registryMutex(), read at any time.
std::atomic<int>& committed() {
    static std::atomic<int> count{0};
    return count;
}

std::function<void()>& afterCommitHook() {
    static std::function<void()> hook;
    return hook;
}

void forget(const QByteArray& temp) {
    auto& files = unfinished();
    files.erase(std::remove(files.begin(), files.end(), temp), files.end());
}

QString systemError(int error) {
    return qt_error_string(error);
}

bool inGroup(gid_t gid) {
    if (getegid() == gid) return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    groups.resize(static_cast<size_t>(std::max(getgroups(n, groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool modeLetsUsWrite(const struct stat& st) {
    const mode_t bit = st.st_uid == geteuid() ? S_IWUSR : inGroup(st.st_gid) ? S_IWGRP : S_IWOTH;
    return (st.st_mode & bit) != 0;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray tempName(const QString& folder, const QString& targetName, FileReplacer::TempName kind) {
    QRandomGenerator& random = *QRandomGenerator::global();
    if (kind == FileReplacer::TempName::Hidden) {
        return QFile::encodeName(folder) + "/.ramelo-save-" +
               QByteArray::number(random.generate(), 16);
    }
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i) suffix += QChar::fromLatin1(kChars[random.bounded(36)]);
    return QFile::encodeName(QDir(folder).filePath(FileReplacer::tempPrefix(targetName) + suffix));
}

}  // namespace

bool modeLetsUsWrite(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
    return modeLetsUsWrite(st);
}

QString FileReplacer::tempPrefix(const QString& fileName) {
    return fileName + QStringLiteral(".ramelo-save-");
}

FileReplacer::FileReplacer(QString path, Options options)
    : path_(std::move(path)), options_(options) {}

FileReplacer::~FileReplacer() {
    discard();
}

FileReplacer::Result FileReplacer::open() {
    // A link is followed: the file it names is replaced, the link stays.
    QString target = QFileInfo(path_).absoluteFilePath();
    for (int hops = 0;; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink()) break;
        if (hops == 40) return systemError(ELOOP);
        target = info.symLinkTarget();
    }
    target_ = QFile::encodeName(target);

    struct stat old {};
    const bool exists = ::stat(target_.constData(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return systemError(EISDIR);
        if (!S_ISREG(old.st_mode)) return QStringLiteral("not a regular file");
        if (!modeLetsUsWrite(old)) return systemError(EACCES);
    }

    const QFileInfo info(target);
    {
        std::lock_guard lock(registryMutex());
        for (int attempt = 0; fd_ < 0; ++attempt) {
            temp_ = tempName(info.absolutePath(), info.fileName(), options_.tempName);
            // 0666 less the umask, as for any new file, unless there is a mode to keep.
            fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt == 100)) return systemError(errno);
        }
        unfinished().push_back(temp_);
        open_ = true;
    }
    if (exists) {
        // The new file takes the place of the old one with its owner and mode.
        if (geteuid() == 0) (void)::fchown(fd_, old.st_uid, old.st_gid);
        if (::fchmod(fd_, old.st_mode & 07777) != 0) {
            const int error = errno;
            discard();
            return systemError(error);
        }
    }
    return std::nullopt;
}

bool FileReplacer::write(QByteArrayView bytes) {
    if (writeError_ != 0 || fd_ < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writeError_ = n < 0 ? errno : EIO;
            return false;
        }
        done += n;
    }
    return true;
}

FileReplacer::Result FileReplacer::finish() {
    if (!open_) return QStringLiteral("the file was not open");
    if (written_) return std::nullopt;
    const auto failed = [this](int error) {
        discard();
        return systemError(error);
    };
    if (writeError_ != 0) return failed(writeError_);
    // Only what has reached the disk may take the old file's place. A file system that cannot
    // sync (EINVAL, EROFS) has nothing to sync.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return failed(errno);
    const int closed = ::close(fd_);
    const int error = errno;
    fd_ = -1;
    if (closed != 0) return failed(error);
    written_ = true;
    return std::nullopt;
}

FileReplacer::Result FileReplacer::commit() {
    if (Result failure = finish()) return failure;
    {
        std::lock_guard lock(registryMutex());
        const bool renamed = ::rename(temp_.constData(), target_.constData()) == 0;
        const int error = errno;
        if (!renamed) ::unlink(temp_.constData());
        forget(temp_);
        open_ = false;
        if (!renamed) return systemError(error);
        if (options_.counted) ++committed();
    }
    if (options_.syncFolder) {
        syncFolder(QFile::encodeName(QFileInfo(QFile::decodeName(target_)).absolutePath()));
    }
    if (options_.counted) {
        if (const auto& hook = afterCommitHook()) hook();
    }
    return std::nullopt;
}

void FileReplacer::discard() {
    if (!open_) return;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    std::lock_guard lock(registryMutex());
    ::unlink(temp_.constData());
    forget(temp_);
    open_ = false;
}

void abandonUnfinishedFiles() {
    // The lock is never given back: no replacement may commit after this.
    registryMutex().lock();
    for (const QByteArray& temp : unfinished()) ::unlink(temp.constData());
    unfinished().clear();
}

int committedFileCount() {
    return committed().load();
}

void setAfterCommitHook(std::function<void()> hook) {
    afterCommitHook() = std::move(hook);
}

}  // namespace ramelo
