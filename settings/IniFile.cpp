// The write batch and TIniFile: thin layers over the document and the file access, which decide
// only which writes change a value and when the file is read again.

#include "settings/IniFile.h"

#include <QFileInfo>
#include <atomic>
#include <utility>

#include "settings/Settings.h"
#include "settings/ValueText.h"

namespace ramelo {

namespace {

constexpr int kDefaultLockWaitMs = 10000;
std::atomic<int> g_lockWaitMs{kDefaultLockWaitMs};

[[noreturn]] void failWrite(const QString& path) {
    throw SettingsWriteError(settingsWriteErrorText(path));
}

// What a Text value reads back as: line breaks as spaces, without blanks and quotes, cut.
QString textAsRead(QStringView text) {
    QString value = text.toString();
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    value = iniValueAsRead(value).toString();
    if (value.size() > TIniFile::kMaxText) {
        qsizetype cut = TIniFile::kMaxText;
        if (value[cut - 1].isHighSurrogate()) --cut;
        value.truncate(cut);
    }
    return value;
}

}  // namespace

// --- IniWriteBatch ---

IniWriteBatch::IniWriteBatch(QString path, QLocale locale)
    : path_(std::move(path)), locale_(std::move(locale)) {}

void IniWriteBatch::WriteString(const QString& section, const QString& key, const QString& text) {
    writes_.push_back({section, key, text, IniValueKind::Text});
}

void IniWriteBatch::WriteStringIfMissing(const QString& section, const QString& key,
                                         const QString& text) {
    writes_.push_back({section, key, text, IniValueKind::Text, true});
}

void IniWriteBatch::WriteInteger(const QString& section, const QString& key, int32_t value) {
    writes_.push_back({section, key, formatIniInteger(value), IniValueKind::Integer});
}

void IniWriteBatch::WriteBool(const QString& section, const QString& key, bool value) {
    writes_.push_back(
        {section, key, value ? QStringLiteral("1") : QStringLiteral("0"), IniValueKind::Boolean});
}

void IniWriteBatch::WriteFloat(const QString& section, const QString& key, double value) {
    writes_.push_back(
        {section, key, formatIniReal(value, locale_.decimalPoint()), IniValueKind::Real});
}

bool IniWriteBatch::applyTo(IniDocument& doc) const {
    const QString separator = locale_.decimalPoint();
    bool changed = false;
    for (const Write& w : writes_) {
        if (const std::optional<QString> old = doc.value(w.section, w.key)) {
            if (w.onlyWhenMissing) continue;
            bool same = false;
            switch (w.kind) {
                case IniValueKind::Text:
                    same = textAsRead(*old) == textAsRead(w.text);
                    break;
                case IniValueKind::Integer:
                    same = parseIniInteger(*old) == parseIniInteger(w.text);
                    break;
                case IniValueKind::Boolean: {
                    const auto v = parseIniInteger(*old);
                    same = v && (*v != 0) == (w.text == u'1');
                    break;
                }
                case IniValueKind::Real: {
                    const auto v = parseIniReal(*old, separator);
                    same = v && v == parseIniReal(w.text, separator);
                    break;
                }
            }
            if (same) continue;
        }
        doc.setValue(w.section, w.key, w.text);
        changed = true;
    }
    return changed;
}

void IniWriteBatch::commit() {
    if (writes_.empty()) return;
    // Decide without the lock first: a save that changes nothing touches nothing, not even the
    // lock file (the folder may be read-only).
    SettingsFileBytes before = readSettingsFile(path_);
    if (before.state == SettingsFileBytes::State::Unreadable) failWrite(path_);
    IniDocument doc = IniDocument::fromBytes(before.bytes);
    if (!doc.readable()) failWrite(path_);
    if (!applyTo(doc)) {
        writes_.clear();
        return;
    }
    // A link is followed, so that the link stays and its file changes.
    QString target = path_;
    if (const QFileInfo info(path_); info.isSymLink()) {
        target = info.canonicalFilePath();
        if (target.isEmpty()) failWrite(path_);
    }
    const SettingsFileLock lock(path_, g_lockWaitMs.load());
    // Under the lock, the file as it is now: another instance may have saved meanwhile. The
    // same file is compared piece by piece, so that a large file is not held twice.
    bool changed = true;
    if (!settingsFileUnchanged(target, before)) {
        doc = IniDocument::fromBytes({});
        before = {};
        const SettingsFileBytes now = readSettingsFile(target);
        if (now.state == SettingsFileBytes::State::Unreadable) failWrite(path_);
        doc = IniDocument::fromBytes(now.bytes);
        if (!doc.readable()) failWrite(path_);
        changed = applyTo(doc);
    }
    if (!settingsModeAllowsWriting(target)) failWrite(path_);
    const auto writeDoc = [&doc](const SettingsByteSink& sink) { return doc.writeTo(sink); };
    if (changed && !replaceSettingsFile(target, writeDoc)) failWrite(path_);
    writes_.clear();
}

// --- TIniFile ---

TIniFile::TIniFile(QString path, QLocale locale) : path_(std::move(path)), locale_(locale) {}

void TIniFile::setBeforeReplaceHook(std::function<bool()> hook) {
    setSettingsBeforeReplaceHook(std::move(hook));
}

void IniWriteBatch::setLockWait(int milliseconds) {
    g_lockWaitMs = milliseconds < 0 ? kDefaultLockWaitMs : milliseconds;
}

const IniDocument& TIniFile::document() const {
    // Parsed once; read again only when the file is another one or has changed since (a save
    // renames a new file over it, so its inode changes).
    const FileStamp now = settingsFileStamp(path_);
    if (!document_ || !(now == stamp_) || now.inode == 0) {
        SettingsFileBytes file = readSettingsFile(path_);
        stamp_ = file.stamp;
        document_ = IniDocument::fromBytes(
            file.state == SettingsFileBytes::State::Read ? file.bytes : QByteArray());
    }
    return *document_;
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& defaultText) const {
    QString text = document().value(section, key).value_or(defaultText);
    if (text.size() > kMaxText) {
        qsizetype cut = kMaxText;
        // Never leave half of a surrogate pair at the end.
        if (text[cut - 1].isHighSurrogate()) --cut;
        text.truncate(cut);
    }
    return text;
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key,
                              int32_t defaultValue) const {
    return parseIniInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const {
    return parseIniReal(ReadString(section, key, QString()), decimalSeparator())
        .value_or(defaultValue);
}

template <class F>
void TIniFile::writeOne(F&& write) {
    IniWriteBatch batch(path_, locale_);
    write(batch);
    document_.reset();  // the next read sees the file as it is now
    batch.commit();
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& text) {
    writeOne([&](IniWriteBatch& b) { b.WriteString(section, key, text); });
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
    writeOne([&](IniWriteBatch& b) { b.WriteInteger(section, key, value); });
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    writeOne([&](IniWriteBatch& b) { b.WriteBool(section, key, value); });
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    writeOne([&](IniWriteBatch& b) { b.WriteFloat(section, key, value); });
}

}  // namespace ramelo
