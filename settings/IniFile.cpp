#include "settings/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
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

// --- TIniFile ---

TIniFile::TIniFile(QString path, QLocale locale) : path_(std::move(path)), locale_(locale) {}

void TIniFile::setBeforeReplaceHook(std::function<bool()> hook) {
    beforeReplaceHook() = std::move(hook);
}

std::optional<IniDocument> TIniFile::load() const {
    QFile file(path_);
    if (!file.exists()) return IniDocument{};
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return IniDocument::fromBytes(file.readAll());
}

void TIniFile::fail() const {
    const QString message =
        QFileInfo(path_).absoluteFilePath() + QStringLiteral(" に書き込めません");
    throw SettingsWriteError(message.toStdString());
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& defaultText) const {
    const std::optional<IniDocument> doc = load();
    QString text = defaultText;
    if (doc) {
        if (std::optional<QString> v = doc->value(section, key)) text = std::move(*v);
    }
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

void TIniFile::WriteString(const QString& section, const QString& key, const QString& text) {
    const QFileInfo info(path_);
    if (info.exists() && !info.isWritable()) fail();
    std::optional<IniDocument> doc = load();
    if (!doc) fail();  // present but unreadable: writing would lose its other lines
    doc->setValue(section, key, text);
    const QByteArray bytes = doc->toBytes();

    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly)) fail();
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        out.cancelWriting();
        fail();
    }
    if (const auto& hook = beforeReplaceHook(); hook && !hook()) {
        out.cancelWriting();
        fail();
    }
    if (!out.commit()) fail();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
    WriteString(section, key, formatIniInteger(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, formatIniReal(value, decimalSeparator()));
}

}  // namespace ramelo
