// The command-line renderer under RAMELO_SIMD (the kernels' level, raster/SimdLevel.h).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>

namespace ramelo {
namespace {

// The command-line renderer started with RAMELO_SIMD naming no level stops at once with the
// message and writes nothing; with a level, it draws.
TEST(SimdLevelCommandTest, UnknownLevelStopsTheProgramBeforeItDraws) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* value : {"avx3", "", "sse2"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RAMELO_SIMD"), QString::fromLatin1(value));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(RAMELO_RENDER_EXE), {"-o", "t.png", "--size", "200x150"});
        ASSERT_TRUE(p.waitForFinished(60000)) << value;
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        const bool known = std::string(value) == "sse2";
        if (known) {
            EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
            EXPECT_TRUE(QFile::exists(dir.filePath("t.png")));
        } else {
            EXPECT_EQ(p.exitCode(), 2) << value;
            EXPECT_TRUE(err.contains(QStringLiteral("RAMELO_SIMD=%1: not a level").arg(value)))
                << err.toStdString();
            EXPECT_FALSE(QFile::exists(dir.filePath("t.png"))) << value;
        }
    }
}

}  // namespace
}  // namespace ramelo
