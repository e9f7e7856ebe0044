#include "export/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <vector>

// Written here rather than with QSaveFile: QSaveFile hides the name of its temporary file (which
// a stop signal must be able to remove), commits a file that a full disk has cut short (Qt 6.4
// takes a short write for success), and replaces a read-only file when we run as root.

namespace ramelo {

namespace {

// The temporary files of the saves in progress, so that a stop signal can remove them.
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

// Passes writes and seeks on to the file and remembers the first failure. From then on the
// data is dropped, and the writer is told that it was written: the encoders' own ways out of a
// failed write jump past Qt's clean-up (libpng's and libjpeg's longjmp leak in Qt 6.4), and the
// failure is reported by commit() all the same.
class CheckedDevice : public QIODevice {
  public:
    explicit CheckedDevice(QIODevice& inner) : inner_(inner) {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return inner_.isSequential(); }
    qint64 size() const override { return failed_ ? QIODevice::size() : inner_.size(); }
    bool seek(qint64 pos) override {
        if (!QIODevice::seek(pos)) return false;
        if (!failed_ && !inner_.seek(pos)) fail();
        return true;
    }
    bool failed() const { return failed_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        for (qint64 done = 0; !failed_ && done < len;) {
            const qint64 n = inner_.write(data + done, len - done);
            if (n <= 0) {
                fail();
            } else {
                done += n;
            }
        }
        return len;
    }

  private:
    void fail() {
        failed_ = true;
        QString cause = inner_.errorString();
        if (cause.isEmpty() || cause == QLatin1String("Unknown error")) {
            cause = QStringLiteral("the data could not be written");
        }
        setErrorString(cause);
    }

    QIODevice& inner_;
    bool failed_ = false;
};

bool inGroup(gid_t gid) {
    if (getegid() == gid) return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    groups.resize(static_cast<size_t>(std::max(getgroups(n, groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether the permission bits let us write the file, read as for an ordinary user: root's
// privilege to write anything is not used to replace a file its owner made read-only.
bool modeLetsUsWrite(const struct stat& st) {
    const mode_t bit = st.st_uid == geteuid() ? S_IWUSR : inGroup(st.st_gid) ? S_IWGRP : S_IWOTH;
    return (st.st_mode & bit) != 0;
}

}  // namespace

PictureSaveError::PictureSaveError(SaveFailure failure)
    : std::runtime_error(QStringLiteral("cannot save \"%1\"%2")
                             .arg(failure.path,
                                  failure.cause.isEmpty() ? QString() : ": " + failure.cause)
                             .toStdString()),
      failure_(std::move(failure)) {}

struct ReplacingFile::Private {
    QByteArray target;  // the file that is replaced, links resolved
    QByteArray temp;
    QFile file;
    std::unique_ptr<QIODevice> filtered;
    std::unique_ptr<CheckedDevice> checked;
    bool finished = false;  // committed or discarded
    bool written = false;   // flushed, synced and closed, not yet committed
};

ReplacingFile::ReplacingFile(QString path, DeviceFilter filter)
    : path_(std::move(path)), filter_(std::move(filter)) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

SaveResult ReplacingFile::open() {
    const auto cannotCreate = [this](const QString& cause) {
        return SaveFailure{SaveFailure::Kind::CannotCreate, path_, cause};
    };
    // A link is followed: the file it names is replaced, the link stays.
    QString target = QFileInfo(path_).absoluteFilePath();
    for (int hops = 0;; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink()) break;
        if (hops == 40) return cannotCreate(systemError(ELOOP));
        target = info.symLinkTarget();
    }
    const QByteArray encoded = QFile::encodeName(target);

    struct stat old {};
    const bool exists = ::stat(encoded.constData(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return cannotCreate(systemError(EISDIR));
        if (!S_ISREG(old.st_mode)) return cannotCreate(QStringLiteral("not a regular file"));
        if (!modeLetsUsWrite(old)) return cannotCreate(systemError(EACCES));
    }

    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    auto d = std::make_unique<Private>();
    d->target = encoded;
    int fd = -1;
    {
        std::lock_guard lock(registryMutex());
        for (int attempt = 0; fd < 0; ++attempt) {
            d->temp = folder + "/.ramelo-save-" +
                      QByteArray::number(QRandomGenerator::global()->generate(), 16);
            fd = ::open(d->temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && (errno != EEXIST || attempt == 100)) {
                return cannotCreate(systemError(errno));
            }
        }
        unfinished().push_back(d->temp);
    }
    d_ = std::move(d);
    if (exists) {
        // The new file takes the place of the old one with its owner and mode.
        if (geteuid() == 0) (void)::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    // Unbuffered: Qt's write buffer loses the cause of a write that a full disk cuts short.
    if (!d_->file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::AutoCloseHandle)) {
        const QString cause = d_->file.errorString();
        ::close(fd);
        discard();
        return cannotCreate(cause);
    }
    QIODevice* sink = &d_->file;
    if (filter_) {
        d_->filtered = filter_(d_->file);
        sink = d_->filtered.get();
    }
    d_->checked = std::make_unique<CheckedDevice>(*sink);
    return std::nullopt;
}

QIODevice& ReplacingFile::device() {
    return *d_->checked;
}

bool ReplacingFile::writeFailed() const {
    return d_ && d_->checked && d_->checked->failed();
}

SaveResult ReplacingFile::finishWriting() {
    const auto writeFailure = [this](const QString& cause) {
        discard();
        return SaveFailure{SaveFailure::Kind::WriteFailed, path_, cause};
    };
    if (!d_ || d_->finished) return writeFailure(QStringLiteral("the file was not open"));
    if (d_->written) return std::nullopt;
    if (d_->checked->failed()) return writeFailure(d_->checked->errorString());
    if (!d_->file.flush()) return writeFailure(d_->file.errorString());
    // Only what has reached the disk may take the old file's place. A file system that cannot
    // sync (EINVAL, EROFS) has nothing to sync.
    if (::fsync(d_->file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        return writeFailure(systemError(errno));
    }
    d_->file.close();
    if (d_->file.error() != QFileDevice::NoError) return writeFailure(d_->file.errorString());
    d_->written = true;
    return std::nullopt;
}

SaveResult ReplacingFile::commit() {
    if (SaveResult failure = finishWriting()) return failure;

    {
        std::lock_guard lock(registryMutex());
        if (::rename(d_->temp.constData(), d_->target.constData()) != 0) {
            const int error = errno;
            ::unlink(d_->temp.constData());
            forget(d_->temp);
            d_->finished = true;
            return SaveFailure{SaveFailure::Kind::WriteFailed, path_, systemError(error)};
        }
        forget(d_->temp);
        ++committed();
        d_->finished = true;
    }
    if (const auto& hook = afterCommitHook()) hook();
    return std::nullopt;
}

void ReplacingFile::discard() {
    if (!d_ || d_->finished) return;
    d_->checked.reset();
    d_->filtered.reset();
    d_->file.close();
    std::lock_guard lock(registryMutex());
    ::unlink(d_->temp.constData());
    forget(d_->temp);
    d_->finished = true;
}

PreparedFile prepareReplacing(const QString& path, const std::function<bool(QIODevice&)>& write,
                              const DeviceFilter& filter) {
    PreparedFile prepared;
    prepared.file = std::make_unique<ReplacingFile>(path, filter);
    ReplacingFile& file = *prepared.file;
    const auto failed = [&prepared](SaveFailure failure) {
        prepared.file.reset();
        prepared.failure = std::move(failure);
        return std::move(prepared);
    };
    if (SaveResult failure = file.open()) return failed(*failure);
    bool written = false;
    try {
        written = write(file.device());
    } catch (const std::bad_alloc&) {
        return failed(SaveFailure{SaveFailure::Kind::OutOfMemory, path, {}});
    }
    if (!written && !file.writeFailed()) {
        return failed(SaveFailure{SaveFailure::Kind::EncodeFailed, path, {}});
    }
    if (SaveResult failure = file.finishWriting()) return failed(*failure);  // a failed write
    return prepared;
}

SaveResult PreparedFile::commit() {
    if (failure) return failure;
    const SaveResult result = file->commit();
    file.reset();
    return result;
}

SaveResult writeReplacing(const QString& path, const std::function<bool(QIODevice&)>& write,
                          const DeviceFilter& filter) {
    return prepareReplacing(path, write, filter).commit();
}

void abandonUnfinishedFiles() {
    // The lock is never given back: no save may commit after this.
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
