#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
    // bits of its name's hash (IniDocument.cpp). The names themselves stay in the lines.
    struct NameTable {
        std::vector<uint32_t> cells;
        size_t count = 0;
    };
    // A section that has been asked for.
    struct SectionState {
        LineRef line = 0;
        LineRef anchor = 0;      // new keys go after this line: the last original key line,
                                 // else the section line
        qsizetype end = 0;       // an original section: where its lines end
        std::vector<int> added;  // new key lines after the anchor, in order (in edits_)
        NameTable keys;          // the section's keys, first of each name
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
    QByteArray file_;  // the file's bytes, byte-order mark included
    qsizetype bomLength_ = 0;
    qsizetype unit_ = 1;  // bytes a code unit: 2 in UTF-16LE
    bool readable_ = true;
    QString firstBreak_;         // the first line's break ("\r\n", "\n", "\r"), else "\n"
    QByteArray lineBreak_;       // the same, encoded
    bool endsWithBreak_ = true;  // the file's last line ends in a break (or the file is empty)
    std::vector<Edit> edits_;
    std::vector<std::pair<LineRef, int>> edited_;  // original key lines changed, with their edit
    mutable bool sectionsIndexed_ = false;
    mutable NameTable sections_;  // section names to their first section line
    mutable std::vector<SectionState> states_;
    std::vector<int> newSections_;  // sections added at the end, in order (in states_)
};

}  // namespace ramelo
