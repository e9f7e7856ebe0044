#pragma once
// A device that passes the first `limit` bytes on to the file and then fails like a full disk:
// the write that crosses the limit is cut short, every later one fails.

#include <QIODevice>
#include <algorithm>
#include <memory>

#include "export/ReplacingFile.h"

namespace ramelo::test {

inline const QString kInjectedCause = QStringLiteral("No space left on device (injected)");

class FailingDevice : public QIODevice {
  public:
    FailingDevice(QIODevice& inner, qint64 limit) : inner_(inner), limit_(limit) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && inner_.seek(pos); }
    qint64 size() const override { return inner_.size(); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        const qint64 allowed = std::clamp<qint64>(limit_ - written_, 0, len);
        if (allowed > 0 && inner_.write(data, allowed) != allowed) return -1;
        written_ += allowed;
        if (allowed < len) setErrorString(kInjectedCause);
        return allowed > 0 ? allowed : -1;
    }

  private:
    QIODevice& inner_;
    qint64 limit_;
    qint64 written_ = 0;
};

// A filter for savePicture and saveSvg that fails after `limit` bytes.
inline DeviceFilter failAfter(qint64 limit) {
    return [limit](QIODevice& file) { return std::make_unique<FailingDevice>(file, limit); };
}

}  // namespace ramelo::test
