// The INI document (lines, sections, keys, encodings), the file's safe reading and replacing, the
// write batch and TIniFile on top. They stay in one file because the batch and TIniFile are thin
// layers over the document and the replacing, and every rule of how a file is changed is then
// in one place.

#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "settings/Settings.h"
#include "settings/ValueText.h"

namespace ramelo {

namespace {

bool isBlank(QChar c) {
    return isIniBlank(c);
}

// Asks for large pages where a large buffer not yet touched lies: a 200 MB file read into fresh
// memory otherwise costs a page fault every 4 KB, which takes longer than the reading. Only
// advice: where it is not taken, nothing changes.
void adviseLargePages(void* start, size_t bytes) {
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    if (bytes < 4 * kLarge) return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kLarge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// The bytes of a text that are CR or LF: at least the number of its lines less one.
qsizetype lineBreakBytes(const QByteArray& bytes) {
    qsizetype count = 0;
    for (const char c : bytes) count += (c == '\n') | (c == '\r');
    return count;
}

std::function<bool()>& beforeReplaceHook() {
    static std::function<bool()> hook;
    return hook;
}

}  // namespace

// --- IniDocument ---

IniDocument::IniDocument() : encoding_(TextEncoding::utf8()) {}

IniDocument IniDocument::fromBytes(const QByteArray& bytes) {
    IniDocument doc;
    qsizetype bom = 0;
    if (bytes.startsWith("\xFF\xFE")) {
        doc.encoding_ = TextEncoding::utf16le();
        bom = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        bom = 3;
    } else if (bytes.startsWith("\xFE\xFF") || bytes.contains('\0')) {
        // UTF-16BE, or UTF-16 without its mark (NUL bytes are text in no other encoding read
        // here): no key is read from it, and nothing may be written into it, which would leave
        // a file of two encodings.
        doc.readable_ = false;
        doc.bytes_ = bytes;
        return doc;
    } else {
        doc.encoding_ = TextEncoding::detect(bytes);
    }
    doc.bom_ = bytes.left(bom);
    doc.bytes_ = bytes.mid(bom);
    doc.scan();
    return doc;
}

void IniDocument::scan() {
    const bool wide = encoding_.kind() == TextEncoding::Kind::Utf16Le;
    const qsizetype unit = wide ? 2 : 1;
    const char* data = bytes_.constData();
    const qsizetype n = bytes_.size();
    auto unitAt = [&](qsizetype i) -> char16_t {
        return wide ? char16_t(uchar(data[i]) | (uchar(data[i + 1]) << 8)) : char16_t(uchar(data[i]));
    };
    const qsizetype whole = wide ? n - n % 2 : n;  // a stray odd byte is no character

    // Room for the decoded text of every line at once: pages that no key line reaches are never
    // touched, and nothing is moved as the text grows.
    text_.resize(encoding_.maxDecodedLength(n));
    // Room for a line at every line break at once, so that the lines are never moved as they
    // come: the pages that no line reaches are never touched. Held at a million lines (80 MB):
    // a file of nothing but line breaks would otherwise ask for gigabytes it never uses, which
    // a machine without that much memory refuses; past it the list grows as it must.
    constexpr size_t kMostReserved = size_t(1) << 20;
    lines_.reserve(std::min(size_t(lineBreakBytes(bytes_)) + 1, kMostReserved));
    adviseLargePages(lines_.data(), lines_.capacity() * sizeof(Line));
    qsizetype textUsed = 0;
    qsizetype pos = 0;
    while (pos < n) {
        // The end of the line's text: the next CR or LF.
        qsizetype end = pos;
        if (wide) {
            while (end < whole && unitAt(end) != u'\n' && unitAt(end) != u'\r') end += 2;
            if (end >= whole) end = n;
        } else {
            const void* lf = std::memchr(data + pos, '\n', size_t(n - pos));
            const qsizetype lfAt = lf ? static_cast<const char*>(lf) - data : n;
            const void* cr = std::memchr(data + pos, '\r', size_t(lfAt - pos));
            end = cr ? static_cast<const char*>(cr) - data : lfAt;
        }
        qsizetype breakEnd = end;
        if (end < n) {
            const bool crlf = unitAt(end) == u'\r' && end + unit < whole && unitAt(end + unit) == u'\n';
            breakEnd = end + (crlf ? 2 * unit : unit);
            if (firstBreak_.isEmpty()) {
                firstBreak_ = crlf ? QStringLiteral("\r\n") : QString(QChar(unitAt(end)));
            }
        }
        ++lineCount_;

        // Only a line that opens with "[" or holds "=" can be a section or a key; these ASCII
        // units never occur inside another character in any encoding read here, and neither do
        // the blanks. So a key line of a single-byte-unit encoding is taken apart on its bytes
        // and decoded only when its value is asked for; a large file is not decoded at all.
        qsizetype first = pos;
        while (first + unit <= end && isBlank(QChar(unitAt(first)))) first += unit;
        const bool opensSection = first + unit <= end && unitAt(first) == u'[';
        const bool comment = first + unit <= end && unitAt(first) == u';';
        if (!wide && !opensSection && !comment) {
            const void* eq = std::memchr(data + first, '=', size_t(end - first));
            if (eq) {
                const qsizetype eqAt = static_cast<const char*>(eq) - data;
                qsizetype nameEnd = eqAt;
                while (nameEnd > first && isBlank(QChar(uchar(data[nameEnd - 1])))) --nameEnd;
                Line line;
                line.parsed = {Kind::Key, first - pos, nameEnd - first, eqAt + 1 - pos};
                line.textLength = -1;  // not decoded
                line.rawStart = pos;
                line.rawEnd = end;
                line.breakEnd = breakEnd;
                lines_.push_back(line);
            }
        } else if (!comment) {
            bool candidate = opensSection;
            for (qsizetype i = pos; !candidate && i + unit <= end; i += unit) candidate = unitAt(i) == u'=';
            if (candidate) {
                const QByteArrayView raw(data + pos, wide ? (end - pos) & ~qsizetype(1) : end - pos);
                Line line;
                line.textStart = textUsed;
                textUsed = encoding_.decodeInto(text_.data() + textUsed, raw) - text_.constData();
                line.textLength = textUsed - line.textStart;
                line.parsed = parse(QStringView(text_).mid(line.textStart, line.textLength));
                if (line.parsed.kind != Kind::Other) {
                    line.rawStart = pos;
                    line.rawEnd = end;
                    line.breakEnd = breakEnd;
                    if (line.parsed.kind == Kind::Section) sections_.push_back(lines_.size());
                    lines_.push_back(line);
                } else {
                    textUsed = line.textStart;
                }
            }
        }
        endsWithBreak_ = breakEnd > end;
        pos = breakEnd;
    }
    text_.truncate(textUsed);
    if (firstBreak_.isEmpty()) firstBreak_ = QStringLiteral("\n");
    lineBreak_ = encoded(firstBreak_);
}

QString IniDocument::textOf(const Line& line) const {
    if (line.edit >= 0) return edits_[size_t(line.edit)].text;
    if (line.textLength < 0) {
        return encoding_.decode(QByteArrayView(bytes_.constData() + line.rawStart, line.rawEnd - line.rawStart));
    }
    return QStringView(text_).mid(line.textStart, line.textLength).toString();
}

QString IniDocument::valueOf(const Line& line) const {
    if (line.edit < 0 && line.textLength < 0) {
        const qsizetype from = line.rawStart + line.parsed.valueStart;
        return encoding_.decode(QByteArrayView(bytes_.constData() + from, line.rawEnd - from));
    }
    return textOf(line).mid(line.parsed.valueStart);
}

bool IniDocument::nameIs(const Line& line, QStringView name) const {
    if (line.edit < 0 && line.textLength < 0) {
        const QByteArrayView raw(bytes_.constData() + line.rawStart + line.parsed.nameStart,
                                 line.parsed.nameLength);
        bool ascii = true;
        for (char c : raw) ascii = ascii && uchar(c) < 0x80;
        if (ascii) return asciiEqualsIgnoreCase(QString::fromLatin1(raw), name);
    } else if (line.edit < 0) {
        return asciiEqualsIgnoreCase(
            QStringView(text_).mid(line.textStart + line.parsed.nameStart, line.parsed.nameLength), name);
    }
    return asciiEqualsIgnoreCase(
        QStringView(textOf(line)).mid(line.parsed.nameStart, line.parsed.nameLength), name);
}

QByteArray IniDocument::encoded(QStringView text) const {
    return encoding_.encode(text).value_or(QByteArray());
}

IniDocument::Parsed IniDocument::parse(QStringView text) {
    Parsed p;
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) return p;
    auto nameRange = [&](qsizetype from, qsizetype to) {
        while (from < to && isBlank(text[from])) ++from;
        while (to > from && isBlank(text[to - 1])) --to;
        p.nameStart = from;
        p.nameLength = to - from;
    };
    if (text[i] == u'[') {
        const qsizetype close = text.lastIndexOf(u']');
        if (close <= i) return p;
        p.kind = Kind::Section;
        nameRange(i + 1, close);
        return p;
    }
    if (text[i] == u';') return p;
    const qsizetype eq = text.indexOf(u'=', i);
    if (eq < 0) return p;
    p.kind = Kind::Key;
    nameRange(i, eq);
    p.valueStart = eq + 1;
    return p;
}

qsizetype IniDocument::findSection(QStringView section) const {
    for (size_t i : sections_) {
        if (nameIs(lines_[i], section)) return qsizetype(i);
    }
    return -1;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const {
    const qsizetype s = findSection(section);
    if (s < 0) return std::nullopt;
    for (size_t i = size_t(s) + 1; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.parsed.kind == Kind::Section) break;
        if (nameIs(line, key)) {
            return iniValueAsRead(valueOf(line)).toString();
        }
    }
    return std::nullopt;
}

void IniDocument::insertLine(qsizetype at, const QString& text, bool atEnd) {
    Line line;
    line.parsed = parse(text);
    line.edit = int(edits_.size());
    edits_.push_back({text, encoded(QStringView(text).left(line.parsed.valueStart)), encoded(text)});
    line.atEnd = atEnd;
    if (!atEnd && at > 0) {
        Line& before = lines_[size_t(at - 1)];
        if (before.rawStart >= 0 && before.breakEnd == before.rawEnd && !before.gainsBreak) {
            before.gainsBreak = true;  // the file's last line, which had no break
            endsWithBreak_ = true;
        }
    }
    const bool section = line.parsed.kind == Kind::Section;
    lines_.insert(lines_.begin() + at, std::move(line));
    ++lineCount_;
    // The sections from `at` on move one line down; a new section takes its place among them.
    auto from = std::lower_bound(sections_.begin(), sections_.end(), size_t(at));
    for (auto i = from; i != sections_.end(); ++i) ++*i;
    if (section) sections_.insert(from, size_t(at));
}

void IniDocument::convertToUtf16() {
    const TextEncoding utf16 = TextEncoding::utf16le();
    *this = fromBytes(QByteArray("\xFF\xFE") + render(&utf16));
}

void IniDocument::setValue(QStringView section, QStringView key, QStringView text) {
    if (!readable_) return;
    QString value = text.toString();
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    // A character the file's code page lacks: the whole file becomes UTF-16LE first.
    if (encoding_.kind() == TextEncoding::Kind::CodePage &&
        !encoding_.encode(u'[' + section.toString() + u']' + key.toString() + u'=' + value)) {
        convertToUtf16();
    }

    const qsizetype s = findSection(section);
    if (s < 0) {
        insertLine(qsizetype(lines_.size()), u'[' + section.toString() + u']', true);
        insertLine(qsizetype(lines_.size()), key.toString() + u'=' + value, true);
        return;
    }
    qsizetype lastKey = s;
    for (size_t i = size_t(s) + 1; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        if (line.parsed.kind == Kind::Section) break;
        lastKey = qsizetype(i);
        if (!nameIs(line, key)) continue;
        // Keep the key as it is spelled in the file, and the bytes up to its "=".
        if (line.edit < 0) {
            const QByteArrayView raw(bytes_.constData() + line.rawStart, line.rawEnd - line.rawStart);
            QByteArray prefix;
            if (line.textLength < 0) {
                prefix = raw.first(line.parsed.valueStart).toByteArray();
            } else {
                const char16_t eq = u'=';
                const QByteArray eqBytes = encoded(QStringView(&eq, 1));
                qsizetype at = 0;
                while (raw.sliced(at, eqBytes.size()) != QByteArrayView(eqBytes)) at += eqBytes.size();
                prefix = raw.first(at + eqBytes.size()).toByteArray();
            }
            const QString prefixText = encoding_.decode(prefix);
            edits_.push_back({prefixText, prefix, {}});
            line.edit = int(edits_.size() - 1);
            line.parsed = parse(prefixText);
        }
        Edit& edit = edits_[size_t(line.edit)];
        edit.text.truncate(line.parsed.valueStart);
        edit.text += value;
        edit.newRaw = edit.rawPrefix + encoded(value);
        return;
    }
    insertLine(lastKey + 1, key.toString() + u'=' + value, lines_[size_t(lastKey)].atEnd);
}

QByteArray IniDocument::convertRun(qsizetype from, qsizetype to, const TextEncoding& target) const {
    // Only UTF-8 and code pages are ever converted. Neither lets a character take in a line
    // break (a code page's control characters decode on their own), so a run of many lines
    // decodes in one piece, each break to its own unit.
    return *target.encode(encoding_.decode(QByteArrayView(bytes_.constData() + from, to - from)));
}

QByteArray IniDocument::render(const TextEncoding* convertTo) const {
    const bool wide = encoding_.kind() == TextEncoding::Kind::Utf16Le;
    auto run = [&](qsizetype from, qsizetype to) {
        return convertTo ? convertRun(from, to, *convertTo) : bytes_.mid(from, to - from);
    };
    auto text = [&](const Line& line) {
        return convertTo ? *convertTo->encode(textOf(line)) : edits_[size_t(line.edit)].newRaw;
    };
    const QByteArray lineBreak = convertTo ? *convertTo->encode(firstBreak_) : lineBreak_;
    // A line without a break that gets one: a stray odd byte of UTF-16 goes, so the break
    // stays aligned.
    auto withoutStray = [&](QByteArray bytes, qsizetype end) {
        if (wide && end % 2 != 0) bytes.chop(1);
        return bytes;
    };

    QByteArray out = convertTo ? QByteArray() : bom_;
    out.reserve(bytes_.size() + 256);
    adviseLargePages(out.data() + out.size(), size_t(out.capacity() - out.size()));
    std::vector<const Line*> atEnd;
    qsizetype cursor = 0;
    for (const Line& line : lines_) {
        if (line.atEnd) {
            atEnd.push_back(&line);
            continue;
        }
        if (line.rawStart < 0) {
            out += text(line) + lineBreak;
            continue;
        }
        out += run(cursor, line.rawStart);
        if (line.edit >= 0) {
            out += text(line) + run(line.rawEnd, line.breakEnd);
        } else if (line.gainsBreak) {
            out += withoutStray(run(line.rawStart, line.rawEnd), line.rawEnd);
        } else {
            out += run(line.rawStart, line.breakEnd);
        }
        if (line.gainsBreak) out += lineBreak;
        cursor = line.breakEnd;
    }
    out += run(cursor, bytes_.size());
    if (!atEnd.empty() && !endsWithBreak_ && !bytes_.isEmpty()) {
        if (wide && !convertTo && out.size() % 2 != 0) out.chop(1);
        out += lineBreak;
    }
    for (const Line* line : atEnd) out += text(*line) + lineBreak;
    return out;
}

bool IniDocument::needsUtf16(QByteArrayView written) const {
    if (encoding_.kind() == TextEncoding::Kind::Utf16Le) return false;
    const QByteArrayView text = written.sliced(bom_.size());
    // Plain ASCII reads the same in every encoding that is read here and by the Windows program.
    if (std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; })) return false;
    // Without a mark, the Windows program reads UTF-8 in its code page, where a name's last byte
    // may take the line break into a character of its own; with the UTF-8 mark it reads no
    // better.
    if (encoding_.kind() == TextEncoding::Kind::Utf8) return true;
    // A code page file is read by what its text looks like: a write must not make it look like
    // another code page, or every other key would read differently.
    return TextEncoding::detect(text).name() != encoding_.name();
}

QByteArray IniDocument::toBytes() const {
    QByteArray out = render(nullptr);
    if (!edits_.empty() && needsUtf16(out)) {
        const TextEncoding utf16 = TextEncoding::utf16le();
        out = QByteArray("\xFF\xFE") + render(&utf16);
    }
    return out;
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
        adviseLargePages(bytes.data(), size_t(bytes.size()));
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
    value = iniValueAsRead(value).toString();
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
    const FileBytes before = readSettingsFile(path_);
    if (before.state == FileState::Unreadable) failWrite(path_);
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
    QLockFile lock(lockPathOf(path_));
    if (!lock.tryLock(10000)) failWrite(path_);
    // Under the lock, the file as it is now: another instance may have saved meanwhile.
    const FileBytes now = readSettingsFile(target);
    if (now.state == FileState::Unreadable) failWrite(path_);
    if (now.state == FileState::Read && !QFileInfo(target).isWritable()) failWrite(path_);
    bool changed = true;
    if (!(now.stamp == before.stamp && now.bytes == before.bytes)) {
        doc = IniDocument::fromBytes(now.bytes);
        if (!doc.readable()) failWrite(path_);
        changed = applyTo(doc);
    }
    if (changed && !replaceFile(target, doc.toBytes())) failWrite(path_);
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
