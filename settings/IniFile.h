#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "settings/TextEncoding.h"

namespace ramelo {

// The text of an INI file, read and edited the way the Windows profile functions do: sections
// and keys matched without regard to ASCII letter case, values without the blanks around them
// and without one pair of matching quotes. A line ends at LF, CRLF or a lone CR. An edit changes
// one line or adds lines; every other line keeps its bytes. Only the section and key lines are
// kept apart; the lines between them are kept as bytes, so a large file costs little more than
// its bytes.
//
// Encoding: UTF-16LE or UTF-8 after their byte-order marks, UTF-8 when the text is valid UTF-8,
// else a legacy code page (TextEncoding::detect). A UTF-16BE file, or one with NUL bytes and no
// mark (UTF-16 without it), is not readable: it has no keys and must not be written.
//
// Edited lines are written in the same encoding while the Windows program reads them as this
// program does; otherwise the whole file turns, once, into UTF-16LE with its byte-order mark:
// when a value the code page cannot hold is written, when a UTF-8 file would hold anything but
// ASCII (the Windows program reads a file without a UTF-16 mark in its code page), and when a
// code page file would, after the edit, look like another code page. A new line ends as the
// file's first line does (LF for a new file).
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

    qsizetype lineCount() const { return lineCount_; }
    // False for a file whose encoding cannot be read (see above).
    bool readable() const { return readable_; }
    // "UTF-8", "UTF-16LE" or the code page's name.
    QByteArray encodingName() const { return encoding_.name(); }

  private:
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        qsizetype nameStart = 0;
        qsizetype nameLength = 0;  // section name or key name
        qsizetype valueStart = 0;  // Key: where the value starts in the line's text
    };
    // A section or key line. An original line points into bytes_ (its text, then its break)
    // and into text_ (its decoded text); an edited or new one has its text and bytes in edits_.
    struct Line {
        Parsed parsed;
        qsizetype textStart = 0;  // in text_
        qsizetype textLength = 0; // -1: not decoded; `parsed` then counts bytes from rawStart
        qsizetype rawStart = -1;  // -1: a new line, ending in the file's line break
        qsizetype rawEnd = 0;     // end of the text's bytes
        qsizetype breakEnd = 0;   // end of the line break's bytes
        int edit = -1;            // edited or new: its index in edits_
        bool gainsBreak = false;  // an original last line without a break that now needs one
        bool atEnd = false;       // a new line after the last byte of the file
    };
    struct Edit {
        QString text;
        QByteArray rawPrefix;  // the bytes up to and with the "="
        QByteArray newRaw;     // the line's bytes without its break
    };

    IniDocument();
    static Parsed parse(QStringView text);
    void scan();
    QByteArray encoded(QStringView text) const;
    QByteArray render(const TextEncoding* convertTo) const;
    // Whether the edited text `written` must go to the file as UTF-16LE instead.
    bool needsUtf16(QByteArrayView written) const;
    QByteArray convertRun(qsizetype from, qsizetype to, const TextEncoding& target) const;
    void convertToUtf16();
    void insertLine(qsizetype at, const QString& text, bool atEnd);
    qsizetype findSection(QStringView section) const;
    QString textOf(const Line& line) const;
    QString valueOf(const Line& line) const;  // the text after the "="
    bool nameIs(const Line& line, QStringView name) const;

    TextEncoding encoding_;
    bool readable_ = true;
    QByteArray bom_;
    QByteArray bytes_;            // the file's bytes after the byte-order mark
    QString firstBreak_;          // the first line's break ("\r\n", "\n", "\r"), else "\n"
    QByteArray lineBreak_;        // the same, encoded
    bool endsWithBreak_ = true;   // the file's last line ends in a break (or the file is empty)
    qsizetype lineCount_ = 0;
    std::vector<Line> lines_;     // the section and key lines, in file order
    std::vector<size_t> sections_;  // where in lines_ the section lines are, in order
    QString text_;                // the decoded text of the original section and key lines
    std::vector<Edit> edits_;
};

// The kind of a value being written. A write whose value already reads back the same by the
// rules of its kind (`Left = 5` for 5, `GRate=0.870` for 0.87, `Memo="my oak"` for my oak)
// changes nothing.
enum class IniValueKind { Text, Integer, Boolean, Real };

// Several writes to the settings file made as one save. commit() takes the file's lock (a
// QLockFile beside it, so that two instances saving at once take turns and neither loses the
// other's keys), reads the file once, applies the writes in their order and replaces the file
// once: the new text goes to a temporary file in the same folder that is flushed to the disk
// and then renamed over the file, so the file is only ever the whole old or the whole new one.
// When no write changes a value the file is not touched at all. A refused save throws
// SettingsWriteError and leaves the file as it was; so does a save into a file whose encoding is
// not read (IniDocument::readable).
class IniWriteBatch {
  public:
    // `locale` gives the decimal separator of Real values.
    explicit IniWriteBatch(QString path, QLocale locale = QLocale());

    void WriteString(const QString& section, const QString& key, const QString& text);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);

    // Writes everything collected so far, then starts afresh.
    void commit();

  private:
    struct Write {
        QString section;
        QString key;
        QString text;  // the value as it is written
        IniValueKind kind;
    };
    // Applies the writes to `doc`; whether any value changed.
    bool applyTo(IniDocument& doc) const;

    QString path_;
    QLocale locale_;
    std::vector<Write> writes_;
};

// What tells one state of a file from another: its identity, size and time of change.
struct FileStamp {
    qint64 device = 0;
    qint64 inode = 0;  // 0: no file
    qint64 size = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The settings file object: bound to a path. The first read reads the file, and later reads read
// it again only when it has changed since (so an operation's many reads cost one); a missing or
// unreadable file, one in an encoding that is not read, or a path that is not a regular file (a
// FIFO, a device), reads as empty. Each write is a save of its own (see
// IniWriteBatch); an operation that writes several keys uses one IniWriteBatch instead.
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
    const IniDocument& document() const;
    template <class F>
    void writeOne(F&& write);

    QString path_;
    QLocale locale_;
    mutable std::optional<IniDocument> document_;
    mutable FileStamp stamp_;
};

// The largest settings file that is read; a larger one reads as unreadable.
constexpr qint64 kMaxSettingsFileBytes = qint64(256) << 20;

// Removes temporary files that a save killed half-way left beside `path`, unless another
// instance is saving right now.
void removeStrayTemporaryFiles(const QString& path);

}  // namespace ramelo
