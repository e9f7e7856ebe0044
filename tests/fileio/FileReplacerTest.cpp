// The one replacer under the settings file and the pictures: what each caller's options change
// (the temporary file's name, whether a commit counts for the stop message) and what holds for
// both (the owner and mode of the replaced file, a stop signal leaving only whole files).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "fileio/FileReplacer.h"

namespace ramelo {
namespace {

using TempName = FileReplacer::TempName;

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList othersThan(const QString& folder, const QString& name) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(name);
    return names;
}

struct Caller {
    const char* name;
    FileReplacer::Options options;
    const char* tempPattern;  // the temporary file's whole name beside "RAMELO1.ini"
    int counts;               // what a commit adds to committedFileCount()
};

const Caller kCallers[] = {
    {"settings",
     {.tempName = TempName::AfterTarget, .syncFolder = true},
     R"(RAMELO1\.ini\.ramelo-save-[a-z0-9]{6})",
     0},
    {"pictures", {.tempName = TempName::Hidden, .counted = true}, R"(\.ramelo-save-[0-9a-f]+)", 1},
};

void PrintTo(const Caller& caller, std::ostream* out) {
    *out << caller.name;
}

class FileReplacerTest : public ::testing::TestWithParam<Caller> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("RAMELO1.ini"));
    }
    QTemporaryDir dir_;
    QString path_;
};

// While the new bytes are written they lie in one temporary file named as the caller's
// clean-up expects; the commit puts them in place, leaves nothing else behind and counts only
// where the caller asked for it.
TEST_P(FileReplacerTest, TheTemporaryFileIsNamedForItsCallerAndOnlyCountedCommitsCount) {
    writeFile(path_, "old\n");
    int hookCalls = 0;
    setAfterCommitHook([&] { ++hookCalls; });
    const int before = committedFileCount();
    {
        FileReplacer file(path_, GetParam().options);
        ASSERT_EQ(file.open(), std::nullopt);
        ASSERT_TRUE(file.write("new\n"));
        const QStringList temps = othersThan(dir_.path(), QStringLiteral("RAMELO1.ini"));
        ASSERT_EQ(temps.size(), 1);
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QString::fromLatin1(GetParam().tempPattern)));
        EXPECT_TRUE(pattern.match(temps[0]).hasMatch()) << temps[0].toStdString();
        EXPECT_EQ(contents(path_), "old\n");
        ASSERT_EQ(file.commit(), std::nullopt);
    }
    setAfterCommitHook(nullptr);
    EXPECT_EQ(contents(path_), "new\n");
    EXPECT_EQ(othersThan(dir_.path(), QStringLiteral("RAMELO1.ini")), QStringList());
    EXPECT_EQ(committedFileCount() - before, GetParam().counts);
    EXPECT_EQ(hookCalls, GetParam().counts);
}

// The replaced file keeps its owner and its mode: a save made as root (sudo) into a file that
// its bits let others write must not leave the user's file owned by root.
TEST_P(FileReplacerTest, TheReplacedFileKeepsItsOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    writeFile(path_, "old\n");
    const QByteArray native = QFile::encodeName(path_);
    ASSERT_EQ(::chown(native.constData(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(native.constData(), 0646), 0);

    FileReplacer file(path_, GetParam().options);
    ASSERT_EQ(file.open(), std::nullopt);
    ASSERT_TRUE(file.write("new\n"));
    ASSERT_EQ(file.commit(), std::nullopt);

    struct stat st {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(4321));
    EXPECT_EQ(st.st_gid, gid_t(4322));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0646));
    EXPECT_EQ(contents(path_), "new\n");
}

// A stop signal removes every temporary file in progress, whichever caller made it, and no
// commit gets through afterwards. (In a child: the stop holds the replacer's lock for good.)
TEST_P(FileReplacerTest, AStopLeavesTheOldFileAndNoTemporaryFile) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folder
    writeFile(path_, "old\n");
    const QString path = path_;
    const FileReplacer::Options options = GetParam().options;
    EXPECT_EXIT(
        {
            FileReplacer file(path, options);
            if (file.open() || !file.write("new\n") || file.finish()) _exit(2);
            abandonUnfinishedFiles();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(path_), "old\n");
    EXPECT_EQ(othersThan(dir_.path(), QStringLiteral("RAMELO1.ini")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Callers, FileReplacerTest, ::testing::ValuesIn(kCallers),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ramelo
