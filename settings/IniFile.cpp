#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "settings/Settings.h"
#include "settings/ValueText.h"

namespace ramelo {

namespace {

bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\v' || u == '\f' || u == '\r';
}

QStringView trimBlanks(QStringView s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

QStringView withoutQuotes(QStringView s) {
    if (s.size() >= 2 && s.front() == s.back() && (s.front() == u'"' || s.front() == u'\'')) {
        return s.mid(1, s.size() - 2);
    }
    return s;
}

std::function<bool()>& beforeReplaceHook() {
    static std::function<bool()> hook;
    return hook;
}

}  // namespace

// --- IniDocument ---

IniDocument IniDocument::fromBytes(const QByteArray& bytes) {
    IniDocument doc;
    qsizetype pos = 0;
    if (bytes.startsWith("\xFF\xFE")) {
        doc.encoding_ = Encoding::Utf16Le;
        doc.bom_ = bytes.left(2);
        pos = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.bom_ = bytes.left(3);
        pos = 3;
    }
    bool breakSeen = false;
    if (doc.encoding_ == Encoding::Utf8) {
        while (pos < bytes.size()) {
            qsizetype nl = bytes.indexOf('\n', pos);
            const qsizetype end = nl < 0 ? bytes.size() : nl + 1;
            Line line{bytes.mid(pos, end - pos), {}};
            qsizetype textEnd = nl < 0 ? end : nl;
            if (nl >= 0 && textEnd > pos && bytes[textEnd - 1] == '\r') --textEnd;
            if (nl >= 0 && !breakSeen) {
                doc.crlf_ = textEnd < nl;
                breakSeen = true;
            }
            line.text = QString::fromUtf8(bytes.constData() + pos, textEnd - pos);
            doc.lines_.push_back(std::move(line));
            pos = end;
        }
    } else {
        while (pos < bytes.size()) {
            QString text;
            qsizetype k = pos;
            bool ended = false;
            for (; k + 1 < bytes.size(); k += 2) {
                const char16_t u = char16_t(uchar(bytes[k]) | (uchar(bytes[k + 1]) << 8));
                if (u == u'\n') {
                    k += 2;
                    ended = true;
                    break;
                }
                text += QChar(u);
            }
            if (!ended) k = bytes.size();  // an odd last byte stays with the last line
            if (ended && text.endsWith(u'\r')) text.chop(1);
            if (ended && !breakSeen) {
                doc.crlf_ = (k - pos) >= 4 && bytes[k - 4] == '\r' && bytes[k - 3] == '\0';
                breakSeen = true;
            }
            doc.lines_.push_back(Line{bytes.mid(pos, k - pos), std::move(text)});
            pos = k;
        }
    }
    return doc;
}

QByteArray IniDocument::toBytes() const {
    QByteArray out = bom_;
    for (const Line& line : lines_) out += line.raw;
    return out;
}

QByteArray IniDocument::encode(const QString& text) const {
    if (encoding_ == Encoding::Utf8) return text.toUtf8();
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        qToLittleEndian<quint16>(text[i].unicode(), out.data() + 2 * i);
    }
    return out;
}

QByteArray IniDocument::terminatorOf(const QByteArray& raw) const {
    // In UTF-16 only whole code units count: the last line may end in a stray odd byte.
    if (encoding_ == Encoding::Utf16Le && raw.size() % 2 != 0) return {};
    for (const QString& end : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        const QByteArray bytes = encode(end);
        if (raw.endsWith(bytes)) return bytes;
    }
    return {};
}

QByteArray IniDocument::lineBreak() const {
    return encode(crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n"));
}

IniDocument::Parsed IniDocument::parse(const QString& text) {
    Parsed p;
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) return p;
    if (text[i] == u'[') {
        const qsizetype close = text.lastIndexOf(u']');
        if (close <= i) return p;
        p.kind = Kind::Section;
        p.name = trimBlanks(QStringView(text).mid(i + 1, close - i - 1));
        return p;
    }
    if (text[i] == u';') return p;
    const qsizetype eq = text.indexOf(u'=', i);
    if (eq < 0) return p;
    p.kind = Kind::Key;
    p.name = trimBlanks(QStringView(text).mid(i, eq - i));
    p.valueStart = eq + 1;
    return p;
}

qsizetype IniDocument::findSection(QStringView section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Section && asciiEqualsIgnoreCase(p.name, section)) return qsizetype(i);
    }
    return -1;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const {
    const qsizetype s = findSection(section);
    if (s < 0) return std::nullopt;
    for (size_t i = size_t(s) + 1; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Section) break;
        if (p.kind == Kind::Key && asciiEqualsIgnoreCase(p.name, key)) {
            return withoutQuotes(trimBlanks(QStringView(lines_[i].text).mid(p.valueStart)))
                .toString();
        }
    }
    return std::nullopt;
}

void IniDocument::appendLine(qsizetype at, const QString& text) {
    if (at > 0) {
        Line& before = lines_[size_t(at - 1)];
        if (terminatorOf(before.raw).isEmpty()) {
            // A stray last byte of a UTF-16 file was never part of any character; it goes, so
            // that the line break that follows stays aligned.
            if (encoding_ == Encoding::Utf16Le && before.raw.size() % 2 != 0) before.raw.chop(1);
            before.raw += lineBreak();
        }
    }
    lines_.insert(lines_.begin() + at, Line{encode(text) + lineBreak(), text});
}

void IniDocument::setValue(QStringView section, QStringView key, QStringView text) {
    QString value = text.toString();
    value.replace(u'\r', u' ').replace(u'\n', u' ');

    const qsizetype s = findSection(section);
    if (s < 0) {
        appendLine(lineCount(), u'[' + section.toString() + u']');
        appendLine(lineCount(), key.toString() + u'=' + value);
        return;
    }
    qsizetype lastKey = s;
    for (size_t i = size_t(s) + 1; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Section) break;
        if (p.kind != Kind::Key) continue;
        lastKey = qsizetype(i);
        if (!asciiEqualsIgnoreCase(p.name, key)) continue;
        // Keep the key as it is spelled in the file.
        Line& line = lines_[i];
        const QString newText = line.text.left(p.valueStart) + value;
        line.raw = encode(newText) + terminatorOf(line.raw);
        line.text = newText;
        return;
    }
    appendLine(lastKey + 1, key.toString() + u'=' + value);
}

// --- Reading and replacing the file ---

namespace {

enum class FileState { Missing, Unreadable, Read };

FileStamp stampOf(const struct stat& st) {
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct FileBytes {
    FileState state = FileState::Missing;
    QByteArray bytes;
    FileStamp stamp;
};

// Reads a settings file without ever blocking or reading without bound: the path is opened
// non-blocking (a FIFO with no writer, a device, would otherwise block or never end), and only a
// regular file of at most kMaxSettingsFileBytes is read, as far as its size at the opening.
FileBytes readSettingsFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable,
                {}, {}};
    }
    FileBytes result{FileState::Unreadable, {}, {}};
    struct stat st {};
    if (::fstat(fd, &st) == 0) result.stamp = stampOf(st);
    if (result.stamp.inode != 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxSettingsFileBytes) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        bool ok = true;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            got += n;
        }
        if (ok) {
            bytes.truncate(got);  // the file shrank meanwhile
            result.state = FileState::Read;
            result.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

const QString kTempInfix = QStringLiteral(".ramelo-save-");

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Replaces the file at `target` with `bytes`: a new temporary file beside it, written, flushed to
// the disk, given the old file's mode, then renamed over it. Returns false, leaving the old file
// untouched and no temporary file behind, when any step fails.
bool replaceFile(const QString& target, const QByteArray& bytes) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    struct stat old {};
    const bool hadFile = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode)) return false;

    QString tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i) {
            static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
            suffix += QChar::fromLatin1(kChars[QRandomGenerator::global()->bounded(36)]);
        }
        tempPath = QDir(folder).filePath(info.fileName() + kTempInfix + suffix);
        // 0666 less the umask, as for any new file.
        fd = ::open(QFile::encodeName(tempPath).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const QByteArray nativeTemp = QFile::encodeName(tempPath);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (ok && hadFile) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        if (const auto& hook = beforeReplaceHook(); hook && !hook()) ok = false;
    }
    if (ok) ok = ::rename(nativeTemp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(nativeTemp.constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

QString lockPathOf(const QString& path) {
    return path + QStringLiteral(".lock");
}

[[noreturn]] void failWrite(const QString& path) {
    const QString message = QFileInfo(path).absoluteFilePath() + QStringLiteral(" に書き込めません");
    throw SettingsWriteError(message.toStdString());
}

// What a Text value reads back as: line breaks as spaces, without blanks and quotes, cut.
QString textAsRead(QStringView text) {
    QString value = text.toString();
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    value = withoutQuotes(trimBlanks(value)).toString();
    if (value.size() > TIniFile::kMaxText) {
        qsizetype cut = TIniFile::kMaxText;
        if (value[cut - 1].isHighSurrogate()) --cut;
        value.truncate(cut);
    }
    return value;
}

}  // namespace

void removeStrayTemporaryFiles(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QStringList strays = folder.entryList({info.fileName() + kTempInfix + QStringLiteral("??????")},
                                                QDir::Files | QDir::Hidden | QDir::System);
    if (strays.isEmpty()) return;
    QLockFile lock(lockPathOf(path));
    if (!lock.tryLock(0)) return;  // another instance is saving: its file is no stray
    for (const QString& name : strays) QFile::remove(folder.filePath(name));
}

// --- IniWriteBatch ---

IniWriteBatch::IniWriteBatch(QString path, QLocale locale)
    : path_(std::move(path)), locale_(std::move(locale)) {}

void IniWriteBatch::WriteString(const QString& section, const QString& key, const QString& text) {
    writes_.push_back({section, key, text, IniValueKind::Text});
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
    {
        const FileBytes now = readSettingsFile(path_);
        if (now.state == FileState::Unreadable) failWrite(path_);
        IniDocument doc = IniDocument::fromBytes(now.bytes);
        if (!applyTo(doc)) {
            writes_.clear();
            return;
        }
    }
    // A link is followed, so that the link stays and its file changes.
    QString target = path_;
    if (const QFileInfo info(path_); info.isSymLink()) {
        target = info.canonicalFilePath();
        if (target.isEmpty()) failWrite(path_);
    }
    QLockFile lock(lockPathOf(path_));
    if (!lock.tryLock(10000)) failWrite(path_);
    const FileBytes now = readSettingsFile(target);
    if (now.state == FileState::Unreadable) failWrite(path_);
    if (now.state == FileState::Read && !QFileInfo(target).isWritable()) failWrite(path_);
    IniDocument doc = IniDocument::fromBytes(now.bytes);
    if (applyTo(doc) && !replaceFile(target, doc.toBytes())) failWrite(path_);
    writes_.clear();
}

// --- TIniFile ---

TIniFile::TIniFile(QString path, QLocale locale) : path_(std::move(path)), locale_(locale) {}

void TIniFile::setBeforeReplaceHook(std::function<bool()> hook) {
    beforeReplaceHook() = std::move(hook);
}

const IniDocument& TIniFile::document() const {
    // Parsed once; read again only when the file is another one or has changed since (a save
    // renames a new file over it, so its inode changes).
    FileStamp now;
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) == 0) now = stampOf(st);
    if (!document_ || !(now == stamp_) || now.inode == 0) {
        FileBytes file = readSettingsFile(path_);
        stamp_ = file.stamp;
        document_ = IniDocument::fromBytes(file.state == FileState::Read ? file.bytes : QByteArray());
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
