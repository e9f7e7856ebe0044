// Saves that have to hold against what is not a settings file (FIFOs, devices, sockets), against
// a very large file, against a kill at any moment, and against a second instance saving at once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/settings/SaveChildValues.h"

namespace ramelo {
namespace {

// Runs `work` on a thread of its own. Work that hangs fails the test and ends the program, so
// that a regression shows as a failure rather than a stuck test run.
void finishesWithin(int seconds, const std::string& what, std::function<void()> work) {
    // Both this function and the detached thread own the promise. The waiter may return as soon as
    // the future is ready, while set_value is still finishing on the thread, so a promise on this
    // stack could be gone too early.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, work] {
        work();
        done->set_value();
    }).detach();
    // On a timeout the detached thread cannot be stopped, and the work passed in holds references
    // to the caller's locals. Returning would leave it running on a dead stack frame, so the
    // process ends here. _Exit runs no destructors and need not flush stdio, hence the fflush
    // before it.
    if (finished.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not finish within " << seconds << " s";
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

// lstat looks at the link itself, so a link to a FIFO gives S_IFLNK and not S_IFIFO. A path that
// does not exist gives 0.
mode_t typeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

class SaveSafety : public ::testing::Test {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Must stay declared before path_, whose initialiser calls it.
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("RAMELO1.ini"));

    QStringList temporaries() const {
        return QDir(dir_.path())
            .entryList({QStringLiteral("RAMELO1.ini.ramelo-save-*")},
                       QDir::Files | QDir::Hidden | QDir::System);
    }
    // Whether the file holds placement and shape K in every key of the exit save.
    ::testing::AssertionResult holdsWholeSave(int k) const {
        WindowPlacement placement;
        TreeParams params;
        startupLoad(path_, placement, params);
        if (placement != placementFor(k)) return ::testing::AssertionFailure() << "placement";
        if (!params.sameShape(shapeFor(k))) return ::testing::AssertionFailure() << "shape";
        return ::testing::AssertionSuccess();
    }
    static QString childProgram() { return QStringLiteral(SETTINGS_SAVE_CHILD); }
};

TEST_F(SaveSafety, WhatIsNotARegularFileReadsAsNothingAndRefusesSavesWithoutBlocking) {
    const struct {
        const char* what;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"FIFO",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"link to /dev/zero",
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"link to a FIFO",
         [](const QString& p) {
             const QString fifo = p + QStringLiteral("-fifo");
             return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 &&
                    QFile::link(fifo, p);
         }},
        {"socket",
         [](const QString& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             const QByteArray native = QFile::encodeName(p);
             if (fd < 0 || size_t(native.size()) >= sizeof addr.sun_path) return false;
             std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
             const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                             ::listen(fd, 1) == 0;
             return ok;  // left open: a live socket
         }},
        {"folder", [](const QString& p) { return QDir().mkdir(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("RAMELO1.ini"));
        ASSERT_TRUE(c.make(path));
        const mode_t type = typeOf(path);
        finishesWithin(10, std::string(c.what) + ": start and close", [&] {
            WindowPlacement placement{1, 2, 3, 4};
            TreeParams params;
            params.TW = 99;
            startupLoad(path, placement, params);
            EXPECT_EQ(placement, WindowPlacement{});
            EXPECT_EQ(params.TW, 20);
            EXPECT_TRUE(loadSlotNames(path)[0].isEmpty());
            EXPECT_THROW(exitSave(path, placementFor(1), shapeFor(1)), SettingsWriteError);
            EXPECT_THROW(saveSlotNames(path, namesFor(1)), SettingsWriteError);
        });
        EXPECT_EQ(typeOf(path), type);  // left as it was
    }
}

TEST_F(SaveSafety, AFileBeyondTheLargestReadsAsNothingWithoutBeingRead) {
    exitSave(path_, placementFor(1), shapeFor(1));
    // The file starts as a valid save of shape 1, with Left=11, and grows to one byte past the
    // limit. If its beginning were still parsed, the placement below would not equal the default.
    ASSERT_TRUE(QFile::resize(path_, kMaxSettingsFileBytes + 1));  // sparse: quick to make
    finishesWithin(10, "a file beyond the largest", [&] {
        WindowPlacement placement;
        TreeParams params;
        startupLoad(path_, placement, params);
        EXPECT_EQ(placement, WindowPlacement{});
        EXPECT_THROW(exitSave(path_, placementFor(2), shapeFor(2)), SettingsWriteError);
    });
    EXPECT_EQ(QFileInfo(path_).size(), kMaxSettingsFileBytes + 1);
}

TEST_F(SaveSafety, A200MegabyteFileIsReadAndSavedInTimeLinearInItsSize) {
    {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Window]\r\nLeft=42\r\n[Junk]\r\n");
        QByteArray block;
        // One block is 20000 pairs of a key line and a comment line, a little over 2 MB, written
        // again and again until the size is reached. Window stands before this filler and Memory1
        // after it, so finding both means going through the whole file.
        for (int i = 0; i < 20000; ++i) {
            block += QByteArray("key") + QByteArray::number(i) +
                     "=a value that fills the line to about a hundred bytes, as a long name "
                     "would\r\n; and a comment line\r\n";
        }
        // 200 MB; a tenth of it in the sanitizer build, which runs many times slower.
        const qint64 megabytes = qEnvironmentVariableIntValue("RAMELO_SANITIZED") ? 20 : 200;
        while (f.size() < megabytes << 20) f.write(block);
        f.write("[Memory1]\r\nMemo=oak\r\n");
    }
    const qint64 size = QFileInfo(path_).size();
    QElapsedTimer timer;
    timer.start();
    finishesWithin(180, "the 200 MB file", [&] {
        WindowPlacement placement;
        TreeParams params;
        startupLoad(path_, placement, params);
        EXPECT_EQ(placement.Left, 42);
        EXPECT_EQ(loadSlotNames(path_)[0], QStringLiteral("oak"));
        exitSave(path_, placement, params);  // adds two sections at the end
    });
    const qint64 ms = timer.elapsed();
    std::printf("%lld MB file: read, names read and saved in %lld ms\n",
                static_cast<long long>(size >> 20), static_cast<long long>(ms));
    EXPECT_LT(ms, 90000);  // a hang guard only: the time is reported, the machine may be busy
    EXPECT_GT(QFileInfo(path_).size(), size);
    EXPECT_EQ(TIniFile(path_).ReadString("Memory1", "Memo", {}), QStringLiteral("oak"));
}

// Millions of key lines as short as they come, in the section that the start-up load reads:
// read, edited and saved by a second program whose address space is held at 1 GB, which a
// record per line would exceed many times over. Under the sanitizers, whose shadow memory
// reserves terabytes of address space, the files are a tenth as large and the limit is off.
TEST_F(SaveSafety, MillionsOfShortKeyLinesAreReadEditedAndSavedWithinAFixedAddressSpace) {
    const bool sanitized = qEnvironmentVariableIntValue("RAMELO_SANITIZED") != 0;
    const struct {
        QByteArray line;
        qint64 bytes;
    } cases[] = {
        {"k=1\n", qint64(200) << 20},
        {"=\r\n", kMaxSettingsFileBytes},  // keys without a name, up to the largest file read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QByteArray head = "[Window]\r\nLeft=42\r\n[Ramelo]\r\n";
        const QByteArray tail = "TreeWidth=33\r\n";
        const qint64 size = sanitized ? c.bytes / 10 : c.bytes;
        {
            QFile f(path_);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(head);
            const QByteArray block = c.line.repeated(qsizetype(1 << 20) / c.line.size());
            qint64 left = size - head.size() - tail.size();
            while (left >= block.size()) left -= f.write(block);
            f.write(c.line.repeated(qsizetype(left / c.line.size())));
            f.write(tail);
        }
        const qint64 before = QFileInfo(path_).size();
        ASSERT_LE(before, kMaxSettingsFileBytes);
        QProcess child;
        if (!sanitized) {
            child.setChildProcessModifier([] {
                const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
                ::setrlimit(RLIMIT_AS, &limit);
            });
        } else {
            std::printf("sanitizer build: %lld MB, no address-space limit\n",
                        static_cast<long long>(size >> 20));
        }
        QElapsedTimer timer;
        timer.start();
        child.start(childProgram(), {QStringLiteral("cycle"), path_});
        ASSERT_TRUE(child.waitForFinished(120000));
        std::printf("%lld MB of \"%s\" lines: read, edited and saved in %lld ms\n",
                    static_cast<long long>(before >> 20), c.line.trimmed().constData(),
                    static_cast<long long>(timer.elapsed()));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.readAllStandardOutput().trimmed(), QByteArray("42"));
        // TreeWidth, found behind the short lines, is one more in its place; nothing else of
        // the section moved.
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        const qsizetype tw = after.indexOf("TreeWidth=34\r\n");
        ASSERT_GT(tw, 0);
        EXPECT_EQ(after.count("TreeWidth="), 1);
        EXPECT_EQ(after.mid(tw - c.line.size(), c.line.size()), c.line) << "TreeWidth moved";
        EXPECT_EQ(after.count(c.line), (before - head.size() - tail.size()) / c.line.size());
        EXPECT_TRUE(after.startsWith("[Window]\r\nLeft=42\r\nTop=5\r\n"));
    }
}

TEST_F(SaveSafety, AKillAtAnyMomentLeavesTheWholeOldOrTheWholeNewFile) {
    // The child's loop starts with shape 1, so its first save in the first round already changes
    // the file. Alternating matters because a save that changes no value replaces nothing and
    // would leave no moment to hit.
    exitSave(path_, placementFor(2), shapeFor(2));
    int strays = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess child;
        child.start(childProgram(), {QStringLiteral("loop"), path_});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForReadyRead(10000));  // saving from now on
        // Between 1 and 60 ms, so that over the 40 rounds the kill falls at different points of a
        // save.
        QThread::usleep(QRandomGenerator::global()->bounded(1000, 60000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        // Counted once the child is gone and before holdsWholeSave, whose startupLoad clears these
        // files away.
        strays += int(temporaries().size());
        EXPECT_TRUE(holdsWholeSave(1) || holdsWholeSave(2)) << "round " << round;
        EXPECT_TRUE(temporaries().isEmpty()) << "left after the next start";
    }
    std::printf("40 kills: %d left a temporary file, removed at the next start\n", strays);
}

TEST_F(SaveSafety, TwoInstancesClosingAtOnceKeepEachOthersKeys) {
    for (int round = 1; round <= 25; ++round) {
        // Every round starts again from the values of 0. If one process wrote back a copy read
        // before the other's save, the other's keys would still show 0 and not the round's number.
        exitSave(path_, placementFor(0), shapeFor(0));
        saveSlotNames(path_, namesFor(0));
        QProcess window;
        QProcess dialog;
        // The two children save different keys: this one Window, Ramelo and Option, the other the
        // Memo of each slot. Neither is waited for until both have been started, so their saves
        // can overlap.
        window.start(childProgram(), {QStringLiteral("exit"), path_, QString::number(round)});
        dialog.start(childProgram(), {QStringLiteral("names"), path_, QString::number(round)});
        ASSERT_TRUE(window.waitForFinished(20000) && dialog.waitForFinished(20000));
        EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
        EXPECT_EQ(dialog.exitCode(), 0) << dialog.readAllStandardError().toStdString();
        EXPECT_TRUE(holdsWholeSave(round)) << "round " << round;
        EXPECT_EQ(loadSlotNames(path_), namesFor(round)) << "round " << round;
    }
    EXPECT_FALSE(QFile::exists(path_ + QStringLiteral(".lock")));
}

}  // namespace
}  // namespace ramelo
