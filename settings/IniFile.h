#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ramelo {

// The text of an INI file as lines, read and edited the way the Windows profile functions do:
// sections and keys matched without regard to ASCII letter case, values without the blanks
// around them and without one pair of matching quotes. An edit changes one line or adds lines;
// every other line keeps its bytes.
//
// Encoding: UTF-8 (a UTF-8 byte-order mark stays), or UTF-16LE when the text starts with its
// byte-order mark.
class IniDocument {
  public:
    static IniDocument fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    // The value of `key` in the first section named `section`, or nothing when the section or
    // the key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Changes the key where it stands, or adds it after the last key of its section, or adds
    // the section with the key at the end. Line breaks in `text` become spaces, so a value can
    // never add lines of its own.
    void setValue(QStringView section, QStringView key, QStringView text);

    qsizetype lineCount() const { return qsizetype(lines_.size()); }

  private:
    enum class Encoding { Utf8, Utf16Le };
    struct Line {
        QByteArray raw;  // the line's bytes, its line break included
        QString text;    // the line decoded, without its line break
    };
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        QStringView name;          // section name or key name
        qsizetype valueStart = 0;  // Key: where the value starts in the line's text
    };

    static Parsed parse(const QString& text);
    QByteArray encode(const QString& text) const;
    QByteArray lineBreak() const;
    QByteArray terminatorOf(const QByteArray& raw) const;  // the line's break, or empty
    void appendLine(qsizetype at, const QString& text);
    qsizetype findSection(QStringView section) const;

    Encoding encoding_ = Encoding::Utf8;
    QByteArray bom_;
    bool crlf_ = false;
    std::vector<Line> lines_;
};

// The settings file object: bound to a path, it keeps nothing else. Every read opens and parses
// the file afresh; every write reads it, changes one key, and replaces the file atomically (a
// temporary file in the same folder, then a rename), so the file is always either the old or the
// new one. A missing or unreadable file reads as empty. A refused write throws SettingsWriteError.
class TIniFile {
  public:
    // Text values are cut to this many characters when read.
    static constexpr qsizetype kMaxText = 2047;

    // `locale` gives the decimal separator of Real values; by default the program's locale,
    // which is the user's regional settings unless the program chose another.
    explicit TIniFile(QString path, QLocale locale = QLocale());

    const QString& FileName() const { return path_; }

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultText) const;
    int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& text);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);

    // The decimal separator of Real values: that of the locale given at creation.
    QString decimalSeparator() const { return locale_.decimalPoint(); }

    // Test seam: called when the new text is in the temporary file, before it replaces the
    // file. Returning false abandons the write as a failed one. Pass nullptr to remove.
    static void setBeforeReplaceHook(std::function<bool()> hook);

  private:
    std::optional<IniDocument> load() const;
    void fail() const;

    QString path_;
    QLocale locale_;
};

}  // namespace ramelo
