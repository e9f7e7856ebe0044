// ramelo-render with a stop signal at a chosen moment: right after the Nth file has been put in
// place, before the command hears of it (the window in which a signal once made a written file
// count as unwritten).
//   render_stop_child N ARGUMENTS...   the render command's ARGUMENTS; SIGTERM after commit N
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>

#include "export/ReplacingFile.h"
#include "render/RenderCommand.h"
#include "render/StopSignal.h"

int main(int argc, char** argv) {
    ramelo::render::blockStopSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ramelo-render"));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) return 2;
    const int stopAfter = arguments.takeAt(1).toInt();
    ramelo::setAfterCommitHook([stopAfter] {
        if (ramelo::committedFileCount() != stopAfter) return;
        ::kill(::getpid(), SIGTERM);
        // The watcher ends the program; this thread waits, as a slow one would.
        for (;;) ::pause();
    });
    return ramelo::render::runRenderCommand(arguments);
}
