/*
 * Carries an encoder's output through a chain of devices into a FileReplacer's temporary file and
 * turns what goes wrong on the way into a SaveFailure. open() builds the chain from the file
 * outwards, the writer fills it through device(), finishWriting() closes it and commit() makes the
 * swap; the flags in Private record how far this has come. prepareReplacing() runs the sequence up
 * to the commit, so that several files can be written before the first is put in place.
 */
#include "export/ReplacingFile.h"

#include <QFile>
#include <new>

#include "fileio/FileReplacer.h"

namespace ramelo {

namespace {

// Passes writes and seeks on to the file and remembers the first failure. From then on the
// data is dropped, and the writer is told that it was written: the encoders' own ways out of a
// failed write jump past Qt's clean-up (libpng's and libjpeg's longjmp leak in Qt 6.4), and the
// failure is reported by commit() all the same.
class CheckedDevice : public QIODevice {
  public:
    // Opens this layer only: `inner` must already be open for writing, and must outlive this
    // device.
    explicit CheckedDevice(QIODevice& inner) : inner_(inner) {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return inner_.isSequential(); }
    qint64 size() const override { return failed_ ? QIODevice::size() : inner_.size(); }
    bool seek(qint64 pos) override {
        // The base call moves this device's own position. An inner seek that fails still answers
        // true, like a failed write.
        if (!QIODevice::seek(pos)) return false;
        if (!failed_ && !inner_.seek(pos)) fail();
        return true;
    }
    bool failed() const { return failed_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        // The inner device may take only part of the data: if it takes 4 of 10 bytes, the next
        // round offers the 6 bytes from data + 4.
        for (qint64 done = 0; !failed_ && done < len;) {
            const qint64 n = inner_.write(data + done, len - done);
            // Zero counts as a failure too, since retrying a device that takes nothing might never
            // end.
            if (n <= 0) {
                fail();
            } else {
                done += n;
            }
        }
        return len;
    }

  private:
    // Both callers test failed_ first, so this runs once at most and the text kept is that of the
    // first failure.
    void fail() {
        failed_ = true;
        QString cause = inner_.errorString();
        // "Unknown error" is what QIODevice answers when no text was set, which would tell the
        // user nothing.
        if (cause.isEmpty() || cause == QLatin1String("Unknown error")) {
            cause = QStringLiteral("the data could not be written");
        }
        setErrorString(cause);
    }

    QIODevice& inner_;
    bool failed_ = false;
};

}  // namespace

// The base class is built before failure_, so the message is composed before `failure` is moved
// from. Path "a.svg" with cause "disk full" gives: cannot save "a.svg": disk full. Without a cause
// the colon goes too.
PictureSaveError::PictureSaveError(SaveFailure failure)
    : std::runtime_error(
          QStringLiteral("cannot save \"%1\"%2")
              .arg(failure.path, failure.cause.isEmpty() ? QString() : ": " + failure.cause)
              .toStdString()),
      failure_(std::move(failure)) {}

// The order of the members matters: they are destroyed from the last to the first, so each device
// goes before the one it writes to, and the replacer goes last.
struct ReplacingFile::Private {
    // Hidden temporary files; each commit counts toward the stop signal's message.
    explicit Private(const QString& path)
        : replacer(path, {.tempName = FileReplacer::TempName::Hidden, .counted = true}) {}
    FileReplacer replacer;
    QFile file;  // on the replacer's descriptor, which it closes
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
    auto d = std::make_unique<Private>(path_);
    if (const FileReplacer::Result cause = d->replacer.open()) {
        return SaveFailure{SaveFailure::Kind::CannotCreate, path_, *cause};
    }
    // Kept only once the replacer is open: after a refused first open() d_ stays null, which the
    // other methods take as not open.
    d_ = std::move(d);
    // Unbuffered: Qt's write buffer loses the cause of a write that a full disk cuts short.
    if (!d_->file.open(d_->replacer.handle(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::DontCloseHandle)) {
        const QString cause = d_->file.errorString();
        discard();
        return SaveFailure{SaveFailure::Kind::CannotCreate, path_, cause};
    }
    QIODevice* sink = &d_->file;
    // The filter's device goes between the checks and the file, so its failures are caught like
    // the file's own. It must not be null, as *sink is used below.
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
    // `cause` is a copy of the device's text, so it survives discard() destroying that device.
    const auto writeFailure = [this](const QString& cause) {
        discard();
        return SaveFailure{SaveFailure::Kind::WriteFailed, path_, cause};
    };
    // Tested before `written`, because both flags are set after a commit, and a second commit()
    // must fail here.
    if (!d_ || d_->finished) return writeFailure(QStringLiteral("the file was not open"));
    if (d_->written) return std::nullopt;
    if (d_->checked->failed()) return writeFailure(d_->checked->errorString());
    if (!d_->file.flush()) return writeFailure(d_->file.errorString());
    // The descriptor stays open (DontCloseHandle), as the replacer still needs it in finish().
    // close() returns nothing, so its outcome is read from error().
    d_->file.close();
    if (d_->file.error() != QFileDevice::NoError) return writeFailure(d_->file.errorString());
    if (const FileReplacer::Result cause = d_->replacer.finish()) return writeFailure(*cause);
    d_->written = true;
    return std::nullopt;
}

SaveResult ReplacingFile::commit() {
    if (SaveResult failure = finishWriting()) return failure;
    const FileReplacer::Result cause = d_->replacer.commit();
    // Set whether or not the swap worked: from here on discard() and the destructor leave the
    // replacer alone.
    d_->finished = true;
    if (cause) return SaveFailure{SaveFailure::Kind::WriteFailed, path_, *cause};
    return std::nullopt;
}

void ReplacingFile::discard() {
    if (!d_ || d_->finished) return;
    // From the outermost device inwards, since each refers to the next. References from device()
    // are dead after this.
    d_->checked.reset();
    d_->filtered.reset();
    d_->file.close();
    d_->replacer.discard();
    d_->finished = true;
}

PreparedFile prepareReplacing(const QString& path, const std::function<bool(QIODevice&)>& write,
                              const DeviceFilter& filter) {
    PreparedFile prepared;
    prepared.file = std::make_unique<ReplacingFile>(path, filter);
    ReplacingFile& file = *prepared.file;
    // Destroying the ReplacingFile removes the temporary file; `file` below must not be used after
    // this. Other exceptions than bad_alloc get the same clean-up when `prepared` is unwound.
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
    // When a write failed, finishWriting() below reports it with its cause, even if the writer
    // returned false because of it.
    if (!written && !file.writeFailed()) {
        return failed(SaveFailure{SaveFailure::Kind::EncodeFailed, path, {}});
    }
    if (SaveResult failure = file.finishWriting()) return failed(*failure);  // a failed write
    return prepared;
}

SaveResult PreparedFile::commit() {
    if (failure) return failure;
    const SaveResult result = file->commit();
    // The file is released after the attempt, so commit() can be called only once on a file that
    // was prepared.
    file.reset();
    return result;
}

SaveResult writeReplacing(const QString& path, const std::function<bool(QIODevice&)>& write,
                          const DeviceFilter& filter) {
    return prepareReplacing(path, write, filter).commit();
}

}  // namespace ramelo
