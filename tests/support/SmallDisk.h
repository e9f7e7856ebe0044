#pragma once
// A small tmpfs file system mounted for one test, to write onto a full disk. Mounting needs
// the right to (root, as in CI); where it is missing the test skips with reason().

#include <QString>
#include <QTemporaryDir>

namespace ramelo::test {

class SmallDisk {
  public:
    explicit SmallDisk(int kibibytes = 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString reason() const { return reason_; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString root() const { return dir_.path(); }

    // Fills the disk with the file "filler" until no more than `freeBytes` (rounded up to whole
    // pages) are left. False when the disk could not be filled.
    bool fill(qint64 freeBytes = 0);

  private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString reason_;
};

}  // namespace ramelo::test
