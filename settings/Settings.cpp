/*
 * Picks the path of the settings file and moves window placement, tree parameters and slot names
 * between the program's structures and the file's sections. The load functions read through a
 * TIniFile of their own, so the keys of one call are normally served from one parse. The save
 * functions only queue values in an IniWriteBatch; the disk is first touched at commit(), which
 * therefore has to come last and is where a refused save throws.
 */
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"
#include "settings/ValueText.h"

namespace ramelo {

namespace {

const QString kFileName = QStringLiteral("RAMELO1.ini");
const QString kWindow = QStringLiteral("Window");
const QString kRamelo = QStringLiteral("Ramelo");
const QString kOption = QStringLiteral("Option");
const QString kMemo = QString::fromLatin1(kSlotNameKey);

QString slotSection(int n) {
    return QStringLiteral("Memory%1").arg(n);
}

}  // namespace

bool folderAcceptsFiles(const QString& folder) {
    // Permission bits say little (root ignores them, read-only mounts keep them): try it.
    if (!QFileInfo(folder).isDir()) return false;
    // The X's become random characters, so two copies probing at once do not collide; the probe
    // file is deleted when this object goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("RAMELO1-probe-XXXXXX")));
    return probe.open();
}

bool isInstalledLocation(const QString& executableFolder, const QString& installedBinFolder) {
    const QString here = QFileInfo(executableFolder).canonicalFilePath();
    // A folder that does not exist has an empty canonical path; without the first test two missing
    // folders would count as the same one.
    return !here.isEmpty() && here == QFileInfo(installedBinFolder).canonicalFilePath();
}

QString settingsFilePathFor(const QString& executableFolder, const QString& userConfigFolder,
                            bool installedCopy) {
    const QString beside = QDir(executableFolder).filePath(kFileName);
    // For an installed copy with no file beside it this is false, and the && below then skips the
    // probe, so nothing is created in the install folder. A file beside the executable in a folder
    // that refuses new files is passed over for the per-user one.
    const bool portable = !installedCopy || QFileInfo::exists(beside);
    if (portable && folderAcceptsFiles(executableFolder)) return beside;
    QDir().mkpath(userConfigFolder);
    return QDir(userConfigFolder).filePath(kFileName);
}

// Needs the QCoreApplication to exist with its names already set, as both folders are derived from
// it.
QString settingsFilePath() {
    const QString executableFolder = QCoreApplication::applicationDirPath();
    // RAMELO_INSTALL_BINDIR and RAMELO_PACKAGED_BUILD come from the build configuration.
    const bool installed =
        RAMELO_PACKAGED_BUILD ||
        isInstalledLocation(executableFolder, QStringLiteral(RAMELO_INSTALL_BINDIR));
    return settingsFilePathFor(executableFolder,
                               QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                               installed);
}

void startupLoad(const QString& path, WindowPlacement& placement, TreeParams& params) {
    removeStrayTemporaryFiles(path);
    const TIniFile ini(path);
    for (const PlacementKey& key : placementKeys()) {
        // A missing or non-integer key gives the table's fileDefault, not the value `placement`
        // held before the call.
        placement.*key.field =
            ini.ReadInteger(kWindow, QString::fromLatin1(key.name), key.fileDefault);
    }
    readTreeParams(ini, params);
}

void exitSave(const QString& path, const WindowPlacement& placement, const TreeParams& params) {
    IniWriteBatch ini(path);
    for (const PlacementKey& key : placementKeys()) {
        ini.WriteInteger(kWindow, QString::fromLatin1(key.name), placement.*key.field);
    }
    for (const ParamKey* key : keysOf(ParamSection::Ramelo)) {
        writeParamKey(ini, kRamelo, *key, params);
    }
    for (const ParamKey* key : keysOf(ParamSection::Option)) {
        writeParamKey(ini, kOption, *key, params);
    }
    ini.commit();
}

std::array<QString, 10> loadSlotNames(const QString& path) {
    const TIniFile ini(path);
    std::array<QString, 10> names;
    // Sections count from 1 and the array from 0: Memory1 goes to names[0], Memory10 to names[9].
    // A missing Memo reads as an empty name.
    for (int n = 1; n <= 10; ++n) names[size_t(n - 1)] = ini.ReadString(slotSection(n), kMemo, {});
    return names;
}

void saveSlotNames(const QString& path, const std::array<QString, 10>& names) {
    IniWriteBatch ini(path);
    for (int n = 1; n <= 10; ++n) ini.WriteString(slotSection(n), kMemo, names[size_t(n - 1)]);
    ini.commit();
}

void saveChangedSlotNames(const QString& path,
                          const std::array<std::optional<QString>, 10>& names) {
    IniWriteBatch ini(path);
    for (int n = 1; n <= 10; ++n) {
        const std::optional<QString>& name = names[size_t(n - 1)];
        // An empty string is still a given name: names[2] = "" clears the Memo of Memory3, while
        // nullopt there keeps a stored "oak".
        if (name) {
            ini.WriteString(slotSection(n), kMemo, *name);
        } else {
            ini.WriteStringIfMissing(slotSection(n), kMemo, {});
        }
    }
    ini.commit();
}

void storeSlot(const QString& path, const QString& memoryName, const TreeParams& params,
               const QString& name, std::optional<uint64_t> seed) {
    IniWriteBatch ini(path);
    for (const ParamKey* key : keysOf(ParamSection::Slot)) {
        writeParamKey(ini, memoryName, *key, params);
    }
    ini.WriteString(memoryName, kMemo, name);
    if (seed)
        ini.WriteString(memoryName, QString::fromLatin1(kSlotSeedKey), QString::number(*seed));
    ini.commit();
}

std::optional<uint64_t> loadSlot(const QString& path, const QString& memoryName,
                                 TreeParams& params) {
    const TIniFile ini(path);
    readParamSection(ini, memoryName, ParamSection::Slot, params);
    applyBranchCeiling(params);
    return parseIniSeed(ini.ReadString(memoryName, QString::fromLatin1(kSlotSeedKey), {}));
}

}  // namespace ramelo
