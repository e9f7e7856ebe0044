// ramelo-render: draws trees from the command line, without a window.
#include <QCoreApplication>

#include "render/RenderCommand.h"
#include "render/StopSignal.h"

int main(int argc, char** argv) {
    ramelo::render::blockStopSignals();  // before any thread is started
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ramelo-render"));
    return ramelo::render::runRenderCommand(QCoreApplication::arguments());
}
