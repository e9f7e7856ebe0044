/*
 * Mounts a tmpfs of limited size over a temporary folder for the object's lifetime and fills it on
 * request. A mount that fails leaves mounted_ false and a reason in reason_, so a test checks
 * mounted() before it writes.
 */
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ramelo::test {

SmallDisk::SmallDisk(int kibibytes) {
    if (!dir_.isValid()) {
        reason_ = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0777";
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        reason_ = QStringLiteral("cannot mount a tmpfs here (%1): needs root or CAP_SYS_ADMIN")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // The members are destroyed after this body, so the mount is detached before dir_ removes its
    // folder. MNT_DETACH works even while a file there is still open.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill(qint64 freeBytes) {
    const QByteArray filler = QFile::encodeName(path(QStringLiteral("filler")));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    constexpr qint64 kPage = 4096;
    const std::vector<char> block(kPage, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0) break;
        size += n;
    }
    // errno is read here, before ftruncate or close can change it.
    const bool full = errno == ENOSPC;
    // With freeBytes 1, (1 + 4095) / 4096 * 4096 gives back one page of 4096 bytes.
    const qint64 keep = size - (freeBytes + kPage - 1) / kPage * kPage;
    const bool ok = full && keep >= 0 && ::ftruncate(fd, keep) == 0;
    ::close(fd);
    return ok;
}

}  // namespace ramelo::test
