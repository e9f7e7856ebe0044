#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
// one line or adds lines; every other line keeps its bytes.
//
// Memory: the document holds the file's bytes and, per line, nothing. A line is named by where
// its bytes start; the names of sections, and the names of keys of the sections that are asked
// for, go into tables of such offsets (four bytes a cell), one entry per distinct name, made at
// the first question that needs them. Only edited and new lines hold text of their own. A file
// of millions of key lines thus costs its bytes plus one entry per distinct key name.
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
    // Receives the document's bytes piece by piece; false stops the writing.
    using ByteSink = std::function<bool(QByteArrayView)>;

    static IniDocument fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;
    // The same bytes as toBytes(), in pieces, without holding them all at once. False when the
    // sink refused a piece.
    bool writeTo(const ByteSink& sink) const;

    // The value of `key` in the first section named `section`, or nothing when the section or
    // the key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Changes the key where it stands, or adds it after the last key of its section, or adds
    // the section with the key at the end. Line breaks in `text` become spaces, so a value can
    // never add lines of its own.
    void setValue(QStringView section, QStringView key, QStringView text);

    // Counts the lines (a walk over the whole text).
    qsizetype lineCount() const;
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
    // A line the program wrote: an edited key line (its bytes up to the "=" kept) or a new one.
    struct Edit {
        QString text;
        Parsed parsed;
        QByteArray rawPrefix;  // the bytes up to and with the "="
        QByteArray newRaw;     // the line's bytes without its break
    };
    // A line: the offset of an original line's first byte (after the byte-order mark), or
    // kNewLine plus the index in edits_ of a new line. The file is at most 256 MiB, so an offset
    // never reaches the flag.
    using LineRef = uint32_t;
    static constexpr LineRef kNewLine = 0x80000000u;
    // Distinct names to their first line: open addressing, a cell holding the line and a few
    // bits of its name's hash (IniFile.cpp). The names themselves stay in the lines.
    struct NameTable {
        std::vector<uint32_t> cells;
        size_t count = 0;
    };
    // A section that has been asked for.
    struct SectionState {
        LineRef line = 0;
        LineRef anchor = 0;       // new keys go after this line: the last original key line,
                                  // else the section line
        qsizetype end = 0;        // an original section: where its lines end
        std::vector<int> added;   // new key lines after the anchor, in order (in edits_)
        NameTable keys;           // the section's keys, first of each name
    };

    IniDocument();
    static Parsed parse(QStringView text);
    const char* data() const { return file_.constData() + bomLength_; }
    qsizetype size() const { return file_.size() - bomLength_; }
    char16_t unitAt(qsizetype i) const;
    qsizetype lineEnd(qsizetype pos) const;
    qsizetype breakEnd(qsizetype end) const;
    qsizetype firstNonBlank(qsizetype pos, qsizetype end) const;
    // Where the "=" of the key line at `pos` is, or -1 when the line is no key line.
    qsizetype keyEquals(qsizetype pos, qsizetype end) const;
    // Whether the line at `pos` is a section line; its name is the units from .. to, or, in a
    // code page whose characters may hold the byte of "]", `decoded`.
    bool sectionNameRange(qsizetype pos, qsizetype end, qsizetype& from, qsizetype& to,
                          QString& decoded) const;
    // The start of the first section line at or after `from` (a line's start), else the end.
    qsizetype nextSectionLine(qsizetype from) const;
    template <class F>
    void withName(LineRef line, F&& use) const;
    template <class F>
    void withUnits(qsizetype from, qsizetype to, F&& use) const;
    static uint32_t nameHash(QStringView name);
    std::optional<LineRef> find(const NameTable& table, QStringView name) const;
    uint32_t lineHash(LineRef line) const;  // the hash of the line's name
    void insert(NameTable& table, LineRef line) const;
    void insert(NameTable& table, LineRef line, uint32_t hash) const;
    static void place(NameTable& table, LineRef line, uint32_t hash);
    void indexSections() const;
    // The state of the first section of that name, made at the first question; -1: none.
    int sectionState(QStringView section) const;
    void indexKeys(SectionState& state) const;
    void indexKey(SectionState& state, LineRef line) const;
    void indexKeysOfBytes(SectionState& state, qsizetype pos) const;
    bool sameKeyName(qsizetype line, const char* name, qsizetype length) const;
    std::optional<LineRef> findKey(SectionState& state, QStringView key) const;
    QString valueOf(LineRef line) const;  // the text after the "="
    int newLine(const QString& text);
    QByteArray encoded(QStringView text) const;
    bool render(const TextEncoding* convertTo, const ByteSink& sink) const;
    // Whether the edited document must go to the file as UTF-16LE instead (see above).
    bool needsUtf16() const;
    QByteArray convertRun(qsizetype from, qsizetype to, const TextEncoding& target) const;
    void convertToUtf16();

    TextEncoding encoding_;
    QByteArray file_;             // the file's bytes, byte-order mark included
    qsizetype bomLength_ = 0;
    qsizetype unit_ = 1;          // bytes a code unit: 2 in UTF-16LE
    bool readable_ = true;
    QString firstBreak_;          // the first line's break ("\r\n", "\n", "\r"), else "\n"
    QByteArray lineBreak_;        // the same, encoded
    bool endsWithBreak_ = true;   // the file's last line ends in a break (or the file is empty)
    std::vector<Edit> edits_;
    std::vector<std::pair<LineRef, int>> edited_;  // original key lines changed, with their edit
    mutable bool sectionsIndexed_ = false;
    mutable NameTable sections_;  // section names to their first section line
    mutable std::vector<SectionState> states_;
    std::vector<int> newSections_;  // sections added at the end, in order (in states_)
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
    // Writes the text only where the file, as it is at the commit, lacks the key: a value
    // there (another instance's, say) is kept whatever it is.
    void WriteStringIfMissing(const QString& section, const QString& key, const QString& text);

    // Writes everything collected so far, then starts afresh.
    void commit();

    // How long a save waits for the lock while another program holds it (a lock whose holder
    // has died is taken over at once): 10 s unless a test sets another. Negative: the default.
    static void setLockWait(int milliseconds);

  private:
    struct Write {
        QString section;
        QString key;
        QString text;  // the value as it is written
        IniValueKind kind;
        bool onlyWhenMissing = false;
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

// Test seam: called with the size of each buffer for a settings file's bytes before it is
// allocated; it may throw std::bad_alloc, as the allocation would. Pass nullptr to remove.
void setSettingsAllocationHook(std::function<void(qint64 bytes)> hook);

// The largest settings file that is read; a larger one reads as unreadable.
constexpr qint64 kMaxSettingsFileBytes = qint64(256) << 20;

// Removes temporary files that a save killed half-way left beside `path`, unless another
// instance is saving right now.
void removeStrayTemporaryFiles(const QString& path);

}  // namespace ramelo
