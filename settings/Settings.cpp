#include "Settings.h"

#include <QCoreApplication>
#include <QDir>

// Placeholder until the settings file lands: no file is read or written.
namespace ramelo {

QString settingsFilePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("RAMELO1.ini"));
}
void startupLoad(const QString&, WindowPlacement&, TreeParams&) {}
void exitSave(const QString&, const WindowPlacement&, const TreeParams&) {}
std::array<QString, 10> loadSlotNames(const QString&) { return {}; }
void saveSlotNames(const QString&, const std::array<QString, 10>&) {}
void storeSlot(const QString&, const QString&, const TreeParams&, const QString&) {}
void loadSlot(const QString&, const QString&, TreeParams&) {}

}  // namespace ramelo
