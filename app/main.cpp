// The program body: the command line, the application object, the main window, the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

#include "app/CloseOnSignal.h"
#include "app/TForm1.h"
#include "app/Translations.h"
#include "dialogs/About.h"
#include "settings/Settings.h"

namespace {

constexpr int kExitUsage = 2;

// Qt's own options, which QApplication takes off the command line itself (-style fusion,
// -platform offscreen, ...): accepted here so that they are not refused, and left out of --help.
void addQtOptions(QCommandLineParser& parser) {
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "style", "stylesheet", "display", "geometry", "session",
          "name", "title", "visual"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// What the command line asks for before any window: nothing (-1: go on), or the exit code of
// --help, --version or a refused argument.
int readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Grows a stylised tree from fifteen parameters."));
    // Qt's options come with one dash (-style): read every such word as a long option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    addQtOptions(parser);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "ramelo: %s\nTry 'ramelo --help' for more information.\n",
                     parser.errorText().toLocal8Bit().constData());
        return kExitUsage;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application object the parser cannot know the program's name.
        QString text = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                 QStringLiteral("ramelo"));
        text += QCoreApplication::translate(
            "main",
            "\nQt's own options work as well, among them -style STYLE and -platform NAME.\n");
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("ramelo %s\n", ramelo::programVersion().toLocal8Bit().constData());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr,
                     "ramelo: unexpected argument \"%s\": the program takes no files or values\n"
                     "Try 'ramelo --help' for more information.\n",
                     parser.positionalArguments().constFirst().toLocal8Bit().constData());
        return kExitUsage;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the settings file's folder is found: that folder (~/.config/ramelo for an
    // installed copy) comes from the application's name, and the organisation is set only
    // once the path is known, so that it stays where it always was.
    QCoreApplication::setApplicationName(QStringLiteral("ramelo"));
    QCoreApplication::setApplicationVersion(ramelo::programVersion());
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // --help and --version answer without a display.
    if (const int exitCode = readCommandLine(arguments); exitCode >= 0) return exitCode;

    QApplication app(argc, argv);
    // Ties the window to the installed desktop entry (its name and icon in the shell).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ramelo.Ramelo"));
    // The desktop's UI languages choose the translation; the C locale shows the texts as written.
    ramelo::installTranslations();
    const QString settingsPath = ramelo::settingsFilePath();
    QCoreApplication::setOrganizationName(QStringLiteral("Ramelo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("ramelo.org"));
    ramelo::TForm1 window(settingsPath);  // sets Form1, then runs FormCreate
    ramelo::closeOnTerminationSignals(window);
    window.show();
    return app.exec();
}
