/*
 * Starts the command-line renderer as a separate process on each call of run() and hands back its
 * exit code and both output streams as text. The process has the fixture's folder as its working
 * directory, so relative names in the arguments land where path(), bytes() and files() look.
 */
#pragma once
// A test fixture that runs ramelo-render in a temporary folder of its own.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#ifndef RAMELO_RENDER_EXE
#error "RAMELO_RENDER_EXE must name the ramelo-render executable"
#endif

namespace ramelo {

struct Outcome {
    // Stays -1 when the program could not start, crashed or ran past the two-minute limit.
    int exitCode = -1;
    QString out;
    QString err;
};

class RenderCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // `language`, when given, is the LANG the program runs under (LC_ALL and LC_NUMERIC unset).
    Outcome run(const QStringList& args, const QString& language = {}) const {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        if (!language.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("LC_ALL"));
            env.remove(QStringLiteral("LC_NUMERIC"));
            env.insert(QStringLiteral("LANG"), language);
            p.setProcessEnvironment(env);
        }
        p.start(QStringLiteral(RAMELO_RENDER_EXE), args);
        Outcome r;
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
            // The process has to be gone before p is destroyed, so the kill is waited for.
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("did not finish normally");
            return r;
        }
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // A missing file and an empty one both give an empty array.
    QByteArray bytes(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList files() const {
        return QDir(dir_.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
};

}  // namespace ramelo
