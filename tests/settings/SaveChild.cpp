// A second program that saves the settings file, for the tests that kill a save half-way and
// that run two saves at once:
//   settings_save_child exit PATH K    the exit save of placement and shape K
//   settings_save_child names PATH K   the favourites' names K
//   settings_save_child loop PATH      exit saves of shapes 1 and 2 in turn, until killed
//   settings_save_child cycle PATH     start-up load, then the exit save of what it read with
//                                      TreeWidth one more; prints the placement's Left
//   settings_save_child hold PATH      holds the lock of PATH, prints "locked", and lets go of
//                                      it when a line comes on standard input
#include <QCoreApplication>
#include <QLockFile>
#include <QString>
#include <cstdio>

#include "settings/Settings.h"
#include "tests/settings/SaveChildValues.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int k = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 1;
    try {
        if (mode == u"exit") {
            ramelo::exitSave(path, ramelo::placementFor(k), ramelo::shapeFor(k));
        } else if (mode == u"names") {
            ramelo::saveSlotNames(path, ramelo::namesFor(k));
        } else if (mode == u"cycle") {
            ramelo::WindowPlacement placement;
            ramelo::TreeParams params;
            ramelo::startupLoad(path, placement, params);
            params.TW += 1;
            ramelo::exitSave(path, placement, params);
            std::printf("%d\n", placement.Left);
        } else if (mode == u"hold") {
            QLockFile lock(path + QStringLiteral(".lock"));
            if (!lock.tryLock(10000)) return 1;
            std::puts("locked");
            std::fflush(stdout);
            char line[16];
            (void)std::fgets(line, sizeof line, stdin);
        } else if (mode == u"loop") {
            std::fputs("saving\n", stdout);
            std::fflush(stdout);
            for (int i = 0;; i = 1 - i) {
                ramelo::exitSave(path, ramelo::placementFor(1 + i), ramelo::shapeFor(1 + i));
            }
        } else {
            return 2;
        }
    } catch (const ramelo::SettingsWriteError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
