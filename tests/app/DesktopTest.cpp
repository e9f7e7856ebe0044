// The program as a desktop program: its command line, a window system that places windows
// itself, and the spread box's widest value.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "tests/app/AppFixture.h"

namespace ramelo::test {
namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome ramelo(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));  // the answers need no display
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RAMELO_EXE), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(ProgramCommandLine, HelpAndVersionAnswerWithoutAWindowAndOtherWordsAreRefused) {
    const Outcome version = ramelo({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ramelo [0-9]+\\.[0-9]+\\.[0-9]+\\n$"))
                    .match(version.out)
                    .hasMatch())
        << version.out.toStdString();
    // Qt's own options go with it, as QApplication takes them.
    EXPECT_EQ(
        ramelo({QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-v")}).out,
        version.out);

    const Outcome help = ramelo({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: ramelo [options]")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--version")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("-style")));

    struct Refused {
        QStringList arguments;
        const char* says;
    };
    const Refused refused[] = {
        {{QStringLiteral("tree.ini")}, "unexpected argument \"tree.ini\""},
        {{QStringLiteral("--size"), QStringLiteral("10")}, "Unknown option 'size'"},
        {{QStringLiteral("-style")}, "Missing value after '-style'"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.arguments.join(u' ').toStdString());
        const Outcome run = ramelo(r.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.says))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("ramelo --help")));
    }
}

// A window system that places its windows itself and reports them wherever it likes.
class PlacedBySystemForm : public TForm1 {
  public:
    using TForm1::TForm1;

  protected:
    bool canPlaceWindows() const override { return false; }
};

TEST_F(AppTest, WhereTheSystemPlacesWindowsTheStoredPlaceIsNeitherAppliedNorOverwritten) {
    writeIni("[Window]\r\nLeft=300\r\nTop=200\r\nWidth=900\r\nHeight=700\r\n");
    QByteArray size;
    {
        PlacedBySystemForm w(iniPath());
        EXPECT_NE(w.Left(), 300);
        EXPECT_NE(w.Top(), 200);
        showExposed(w);
        w.move(-3, -30);  // where such a system reports it
        w.resize(820, 620);
        size =
            QStringLiteral("Width=%1\r\nHeight=%2\r\n").arg(w.Width()).arg(w.Height()).toLatin1();
        w.close();
    }
    const QByteArray ini = readIni();
    EXPECT_TRUE(ini.contains("Left=300\r\nTop=200\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains(size)) << ini.toStdString();

    // The stored size still fits the screen the window opens on.
    writeIni("[Window]\r\nLeft=300\r\nTop=200\r\nWidth=5000\r\nHeight=3000\r\n");
    PlacedBySystemForm big(iniPath());
    const QRect screen = TForm1::screenAreas().front();
    EXPECT_EQ(QSize(big.Width(), big.Height()), screen.size());
}

// The ink of a grab of `box` showing `text`: the columns holding dark pixels.
int inkWidth(QLineEdit* box, const QString& text) {
    box->setText(text);
    const QImage image = box->grab().toImage();
    int left = image.width(), right = -1;
    for (int y = 3; y < image.height() - 3; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right - left + 1;
}

TEST_F(AppTest, TheSpreadBoxShowsItsWidestValueWhole) {
    TForm1 w(iniPath());
    QLineEdit* box = w.EditGR;
    // "150.0" drawn whole is as wide as "50.0" plus the advance of its first digit; scrolled,
    // its "1" is cut off and it is no wider.
    const QFontMetrics metrics(box->font());
    const int whole = inkWidth(box, TForm1::formatGR(150));
    const int tail = inkWidth(box, TForm1::formatGR(50));
    EXPECT_GE(whole, tail + metrics.horizontalAdvance(QLatin1Char('1')) - 2)
        << "whole " << whole << "150.0: " << whole << " pixels of ink, 50.0: " << tail;
    // The other boxes keep QLineEdit's own margins.
    EXPECT_EQ(w.EditTW->textMargins(), QMargins());
}

}  // namespace
}  // namespace ramelo::test
