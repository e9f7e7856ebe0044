// The program body: the application object, the main window, the event loop.
#include <QApplication>

#include "app/TForm1.h"
#include "app/Translations.h"

int main(int argc, char** argv) {
    // The program takes no arguments: only the program name reaches Qt.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    // Ties the window to the installed desktop entry (its name and icon in the shell).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ramelo.Ramelo"));
    // The desktop's UI languages choose the translation; the C locale shows the texts as written.
    ramelo::installTranslations();
    ramelo::TForm1 window;  // sets Form1, then runs FormCreate
    window.show();
    return app.exec();
}
