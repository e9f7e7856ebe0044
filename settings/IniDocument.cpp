// The INI document: the file's bytes, its lines, sections and keys, its encoding, and the edits
// made to it. Nothing here touches a file.

#include "settings/IniDocument.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "settings/ValueText.h"

namespace ramelo {

namespace {

bool isBlank(QChar c) {
    return isIniBlank(c);
}

}  // namespace

IniDocument::IniDocument() : encoding_(TextEncoding::utf8()) {}

IniDocument IniDocument::fromBytes(const QByteArray& bytes) {
    IniDocument doc;
    if (bytes.startsWith("\xFF\xFE")) {
        doc.encoding_ = TextEncoding::utf16le();
        doc.bomLength_ = 2;
        doc.unit_ = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.bomLength_ = 3;
    } else if (bytes.startsWith("\xFE\xFF") || bytes.contains('\0')) {
        // UTF-16BE, or UTF-16 without its mark (NUL bytes are text in no other encoding read
        // here): no key is read from it, and nothing may be written into it, which would leave
        // a file of two encodings.
        doc.readable_ = false;
        doc.file_ = bytes;
        return doc;
    } else {
        doc.encoding_ = TextEncoding::detect(bytes);
        doc.unit_ = doc.encoding_.kind() == TextEncoding::Kind::Utf16Le ? 2 : 1;
    }
    doc.file_ = bytes;  // shared, not copied
    // The first line's break, and whether the last line has one: nothing else is looked at
    // until a question needs it.
    const qsizetype n = doc.size();
    const qsizetype end = doc.lineEnd(0);
    if (end < n) {
        const bool crlf = doc.breakEnd(end) - end == 2 * doc.unit_;
        doc.firstBreak_ = crlf ? QStringLiteral("\r\n") : QString(QChar(doc.unitAt(end)));
    } else {
        doc.firstBreak_ = QStringLiteral("\n");
    }
    if (n > 0) {
        const char16_t last = n % doc.unit_ == 0 ? doc.unitAt(n - doc.unit_) : u'\0';
        doc.endsWithBreak_ = last == u'\n' || last == u'\r';  // a stray odd byte is no break
    }
    doc.lineBreak_ = doc.encoded(doc.firstBreak_);
    return doc;
}

char16_t IniDocument::unitAt(qsizetype i) const {
    const char* d = data();
    return unit_ == 2 ? char16_t(uchar(d[i]) | (uchar(d[i + 1]) << 8)) : char16_t(uchar(d[i]));
}

qsizetype IniDocument::lineEnd(qsizetype pos) const {
    const char* d = data();
    const qsizetype n = size();
    if (unit_ == 1) {
        for (qsizetype i = pos; i < n; ++i) {
            if (d[i] == '\n' || d[i] == '\r') return i;
        }
        return n;
    }
    const qsizetype whole = n - n % 2;  // a stray odd byte is no character
    for (qsizetype i = pos; i < whole; i += 2) {
        if (d[i + 1] == 0 && (d[i] == '\n' || d[i] == '\r')) return i;
    }
    return n;
}

qsizetype IniDocument::breakEnd(qsizetype end) const {
    const qsizetype n = size();
    if (end >= n) return end;
    const qsizetype whole = n - n % unit_;
    const bool crlf =
        unitAt(end) == u'\r' && end + 2 * unit_ <= whole && unitAt(end + unit_) == u'\n';
    return end + (crlf ? 2 * unit_ : unit_);
}

qsizetype IniDocument::firstNonBlank(qsizetype pos, qsizetype end) const {
    while (pos + unit_ <= end && isBlank(QChar(unitAt(pos)))) pos += unit_;
    return pos;
}

qsizetype IniDocument::keyEquals(qsizetype pos, qsizetype end) const {
    // Only a line that holds "=" and does not open with "[" or ";" is a key line. These ASCII
    // units, and the blanks, never occur inside another character in any encoding read here, so
    // a key line is taken apart on its units and decoded only when its value is asked for.
    const qsizetype first = firstNonBlank(pos, end);
    if (first + unit_ > end) return -1;
    const char16_t c = unitAt(first);
    if (c == u'[' || c == u';') return -1;
    if (unit_ == 1) {
        const void* eq = std::memchr(data() + first, '=', size_t(end - first));
        return eq ? static_cast<const char*>(eq) - data() : -1;
    }
    for (qsizetype i = first; i + 2 <= end; i += 2) {
        if (unitAt(i) == u'=') return i;
    }
    return -1;
}

bool IniDocument::sectionNameRange(qsizetype pos, qsizetype end, qsizetype& from, qsizetype& to,
                                   QString& decoded) const {
    if (unit_ == 2) end -= (end - pos) % 2;  // a stray odd byte is no character
    const qsizetype first = firstNonBlank(pos, end);
    if (first + unit_ > end || unitAt(first) != u'[') return false;
    // A code page's double-byte character may end in the byte of "]": there, a line that is not
    // plain ASCII is decoded and the text decides.
    bool plain = unit_ == 2 || encoding_.kind() == TextEncoding::Kind::Utf8;
    if (!plain) {
        plain = true;
        for (qsizetype i = first; plain && i < end; ++i) plain = uchar(data()[i]) < 0x80;
    }
    if (plain) {
        qsizetype close = -1;
        for (qsizetype i = end - unit_; i > first; i -= unit_) {
            if (unitAt(i) == u']') {
                close = i;
                break;
            }
        }
        if (close < 0) return false;
        from = firstNonBlank(first + unit_, close);
        to = close;
        while (to > from && isBlank(QChar(unitAt(to - unit_)))) to -= unit_;
        decoded.clear();
        return true;
    }
    const QString text = encoding_.decode(QByteArrayView(data() + pos, end - pos));
    const Parsed p = parse(text);
    if (p.kind != Kind::Section) return false;
    decoded = text.mid(p.nameStart, p.nameLength);
    from = to = -1;
    return true;
}

qsizetype IniDocument::nextSectionLine(qsizetype from) const {
    // A section line opens with "[" after blanks only: found by the brackets, not line by line.
    const char* d = data();
    const qsizetype n = size();
    qsizetype at = from;
    while (at < n) {
        const void* hit = std::memchr(d + at, '[', size_t(n - at));
        if (!hit) return n;
        const qsizetype i = static_cast<const char*>(hit) - d;
        at = i + 1;
        if (unit_ == 2 && (i % 2 != 0 || i + 1 >= n || d[i + 1] != 0)) continue;
        // Back over the blanks before it: a line break (or `from`, a line's start) must come.
        qsizetype start = i;
        while (start - unit_ >= from) {
            const char16_t c = unitAt(start - unit_);
            if (c != u' ' && c != u'\t' && c != u'\v' && c != u'\f') break;
            start -= unit_;
        }
        if (start > from && unitAt(start - unit_) != u'\n' && unitAt(start - unit_) != u'\r')
            continue;
        qsizetype nameFrom = 0, nameTo = 0;
        QString decoded;
        const qsizetype end = lineEnd(i);
        if (sectionNameRange(start, end, nameFrom, nameTo, decoded)) return start;
        at = end;
    }
    return n;
}

template <class F>
void IniDocument::withUnits(qsizetype from, qsizetype to, F&& use) const {
    // The units of an original line's name as characters: copied where they are plain ASCII
    // bytes or UTF-16 units, decoded otherwise.
    constexpr qsizetype kShort = 128;
    const qsizetype count = (to - from) / unit_;
    char16_t buffer[kShort];
    if (count <= kShort) {
        bool ascii = true;
        for (qsizetype i = 0; i < count; ++i) {
            const char16_t u = unitAt(from + i * unit_);
            ascii = ascii && (unit_ == 2 || u < 0x80);
            buffer[i] = u;
        }
        if (ascii) {
            use(QStringView(buffer, count));
            return;
        }
    }
    use(QStringView(encoding_.decode(QByteArrayView(data() + from, to - from))));
}

template <class F>
void IniDocument::withName(LineRef line, F&& use) const {
    if (line & kNewLine) {
        const Edit& e = edits_[line & ~kNewLine];
        use(QStringView(e.text).mid(e.parsed.nameStart, e.parsed.nameLength));
        return;
    }
    const qsizetype pos = qsizetype(line);
    const qsizetype end = lineEnd(pos);
    qsizetype from = 0, to = 0;
    if (const qsizetype eq = keyEquals(pos, end); eq >= 0) {
        from = firstNonBlank(pos, eq);
        to = eq;
        while (to > from && isBlank(QChar(unitAt(to - unit_)))) to -= unit_;
    } else {
        QString decoded;
        if (!sectionNameRange(pos, end, from, to, decoded)) from = to = pos;
        if (from < 0) {
            use(QStringView(decoded));
            return;
        }
    }
    withUnits(from, to, use);
}

namespace {

// A name's hash: FNV-1a over its characters, ASCII letters folded to lower case, then mixed
// (the low bits pick the cell).
constexpr uint32_t kHashStart = 2166136261u;

uint32_t hashStep(uint32_t h, char16_t u) {
    if (u >= u'A' && u <= u'Z') u = char16_t(u + 32);
    return (h ^ u) * 16777619u;
}

uint32_t hashEnd(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    return h ^ (h >> 16);
}

bool spaceOrTab(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

}  // namespace

uint32_t IniDocument::nameHash(QStringView name) {
    uint32_t h = kHashStart;
    for (const QChar c : name) h = hashStep(h, c.unicode());
    return hashEnd(h);
}

uint32_t IniDocument::lineHash(LineRef line) const {
    if (unit_ == 1 && !(line & kNewLine)) {
        // A key line with a plain ASCII name, straight from its bytes.
        const char* d = data();
        const qsizetype n = size();
        qsizetype i = qsizetype(line);
        while (i < n && spaceOrTab(d[i])) ++i;
        if (i < n && d[i] != '[' && d[i] != ';') {
            uint32_t h = kHashStart;
            uint32_t atLastNonBlank = h;
            for (; i < n && uchar(d[i]) < 0x80 && d[i] != '=' && d[i] != '\n' && d[i] != '\r';
                 ++i) {
                h = hashStep(h, char16_t(d[i]));
                if (!spaceOrTab(d[i])) atLastNonBlank = h;
            }
            if (i < n && d[i] == '=') return hashEnd(atLastNonBlank);
        }
    }
    uint32_t h = 0;
    withName(line, [&](QStringView name) { h = nameHash(name); });
    return h;
}

// A cell: the line (its new-line flag and the low 28 bits) and, in bits 28 to 30, the top three
// bits of its name's hash, so that most cells of other names are passed over without reading
// their line.
namespace {

constexpr uint32_t kEmptyCell = 0xFFFFFFFFu;
constexpr uint32_t kPayload = 0x0FFFFFFFu;

uint32_t cellOf(uint32_t line, uint32_t hash) {
    return (line & 0x80000000u) | ((hash >> 29) << 28) | (line & kPayload);
}

uint32_t lineOfCell(uint32_t cell) {
    return (cell & 0x80000000u) | (cell & kPayload);
}

bool tagMatches(uint32_t cell, uint32_t hash) {
    return ((cell >> 28) & 7u) == (hash >> 29);
}

}  // namespace

std::optional<IniDocument::LineRef> IniDocument::find(const NameTable& table,
                                                      QStringView name) const {
    if (table.cells.empty()) return std::nullopt;
    const size_t mask = table.cells.size() - 1;
    const uint32_t hash = nameHash(name);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t cell = table.cells[i];
        if (cell == kEmptyCell) return std::nullopt;
        if (!tagMatches(cell, hash)) continue;
        bool same = false;
        withName(lineOfCell(cell), [&](QStringView n) { same = asciiEqualsIgnoreCase(n, name); });
        if (same) return lineOfCell(cell);
    }
}

void IniDocument::insert(NameTable& table, LineRef line) const {
    insert(table, line, lineHash(line));
}

void IniDocument::insert(NameTable& table, LineRef line, uint32_t hash) const {
    // At most seven cells in ten in use: short probes, and about six bytes a name.
    if ((table.count + 1) * 10 > table.cells.size() * 7) {
        std::vector<uint32_t> old = std::exchange(table.cells, {});
        table.cells.assign(std::max<size_t>(16, old.size() * 2), kEmptyCell);
        table.count = 0;
        // The names are read again from their lines, which lie anywhere in the file: asked for
        // a few cells ahead, so that the reads overlap.
        constexpr size_t kAhead = 16;
        for (size_t j = 0; j < old.size(); ++j) {
            if (j + kAhead < old.size() && old[j + kAhead] != kEmptyCell &&
                !(old[j + kAhead] & kNewLine)) {
                __builtin_prefetch(data() + (old[j + kAhead] & kPayload));
            }
            if (old[j] != kEmptyCell)
                place(table, lineOfCell(old[j]), lineHash(lineOfCell(old[j])));
        }
    }
    place(table, line, hash);
}

void IniDocument::place(NameTable& table, LineRef line, uint32_t hash) {
    const size_t mask = table.cells.size() - 1;
    size_t i = hash & mask;
    while (table.cells[i] != kEmptyCell) i = (i + 1) & mask;
    table.cells[i] = cellOf(line, hash);
    ++table.count;
}

void IniDocument::indexSections() const {
    if (sectionsIndexed_) return;
    sectionsIndexed_ = true;
    const qsizetype n = size();
    for (qsizetype at = nextSectionLine(0); at < n; at = nextSectionLine(breakEnd(lineEnd(at)))) {
        std::optional<LineRef> known;
        withName(LineRef(at), [&](QStringView name) { known = find(sections_, name); });
        if (!known) insert(sections_, LineRef(at));  // the first section of its name counts
    }
}

int IniDocument::sectionState(QStringView section) const {
    indexSections();
    const std::optional<LineRef> line = find(sections_, section);
    if (!line) return -1;
    for (size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].line == *line) return int(i);
    }
    SectionState state;
    state.line = *line;
    state.anchor = *line;
    if (!(*line & kNewLine)) {
        state.end = nextSectionLine(breakEnd(lineEnd(qsizetype(*line))));
        indexKeys(state);
    }
    states_.push_back(std::move(state));
    return int(states_.size() - 1);
}

void IniDocument::indexKeys(SectionState& state) const {
    qsizetype pos = breakEnd(lineEnd(qsizetype(state.line)));
    if (unit_ == 1) {
        indexKeysOfBytes(state, pos);
        return;
    }
    while (pos < state.end) {
        const qsizetype end = lineEnd(pos);
        if (keyEquals(pos, end) >= 0) indexKey(state, LineRef(pos));
        pos = breakEnd(end);
    }
}

void IniDocument::indexKey(SectionState& state, LineRef line) const {
    state.anchor = line;
    std::optional<LineRef> known;
    withName(line, [&](QStringView name) { known = find(state.keys, name); });
    if (!known) insert(state.keys, line);  // the first key of its name counts
}

void IniDocument::indexKeysOfBytes(SectionState& state, qsizetype pos) const {
    // One pass over each line's bytes: a section of millions of short key lines is the case
    // this is for. A plain ASCII name is compared in place with the first line of its hash.
    const char* d = data();
    const qsizetype stop = state.end;
    while (pos < stop) {
        qsizetype i = pos;
        while (i < stop && spaceOrTab(d[i])) ++i;
        qsizetype eq = -1;
        if (i < stop && d[i] != '[' && d[i] != ';') {
            for (qsizetype j = i; j < stop && d[j] != '\n' && d[j] != '\r'; ++j) {
                if (d[j] == '=') {
                    eq = j;
                    break;
                }
            }
        }
        qsizetype end = eq >= 0 ? eq : i;
        while (end < stop && d[end] != '\n' && d[end] != '\r') ++end;
        if (eq >= 0) {
            qsizetype nameEnd = eq;
            while (nameEnd > i && spaceOrTab(d[nameEnd - 1])) --nameEnd;
            uint32_t h = kHashStart;
            bool ascii = true;
            for (qsizetype k = i; k < nameEnd; ++k) {
                ascii = ascii && uchar(d[k]) < 0x80;
                h = hashStep(h, char16_t(uchar(d[k])));
            }
            h = hashEnd(h);
            if (!ascii || !state.keys.count) {
                indexKey(state, LineRef(pos));
            } else {
                state.anchor = LineRef(pos);
                const size_t mask = state.keys.cells.size() - 1;
                bool known = false;
                for (size_t c = h & mask; !known; c = (c + 1) & mask) {
                    const uint32_t cell = state.keys.cells[c];
                    if (cell == kEmptyCell) break;
                    // Only original lines are in the table while it is made.
                    known = tagMatches(cell, h) &&
                            sameKeyName(qsizetype(cell & kPayload), d + i, nameEnd - i);
                }
                if (!known) insert(state.keys, LineRef(pos), h);
            }
        }
        pos = end < stop && d[end] == '\r' && end + 1 < stop && d[end + 1] == '\n' ? end + 2
              : end < stop                                                         ? end + 1
                                                                                   : end;
    }
}

bool IniDocument::sameKeyName(qsizetype line, const char* name, qsizetype length) const {
    // `line` is an original key line of a single-byte-unit encoding; `name` plain ASCII.
    const char* d = data();
    const qsizetype n = size();
    qsizetype i = line;
    while (i < n && spaceOrTab(d[i])) ++i;
    if (n - i < length) return false;
    for (qsizetype k = 0; k < length; ++k) {
        char a = d[i + k];
        char b = name[k];
        if (a >= 'A' && a <= 'Z') a = char(a + 32);
        if (b >= 'A' && b <= 'Z') b = char(b + 32);
        if (a != b) return false;
    }
    i += length;
    while (i < n && spaceOrTab(d[i])) ++i;
    return i < n && d[i] == '=';
}

std::optional<IniDocument::LineRef> IniDocument::findKey(SectionState& state,
                                                         QStringView key) const {
    return find(state.keys, key);
}

QString IniDocument::valueOf(LineRef line) const {
    if (!(line & kNewLine)) {
        for (const auto& [at, edit] : edited_) {
            if (at == line) line = kNewLine | LineRef(edit);
        }
    }
    if (line & kNewLine) {
        const Edit& e = edits_[line & ~kNewLine];
        return e.text.mid(e.parsed.valueStart);
    }
    const qsizetype pos = qsizetype(line);
    const qsizetype end = lineEnd(pos);
    const qsizetype from = keyEquals(pos, end) + unit_;
    return encoding_.decode(QByteArrayView(data() + from, end - from));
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

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const {
    if (!readable_) return std::nullopt;
    const int s = sectionState(section);
    if (s < 0) return std::nullopt;
    const std::optional<LineRef> line = findKey(states_[size_t(s)], key);
    if (!line) return std::nullopt;
    return iniValueAsRead(valueOf(*line)).toString();
}

int IniDocument::newLine(const QString& text) {
    Edit e;
    e.text = text;
    e.parsed = parse(text);
    e.rawPrefix = encoded(QStringView(text).left(e.parsed.valueStart));
    e.newRaw = encoded(text);
    edits_.push_back(std::move(e));
    return int(edits_.size() - 1);
}

void IniDocument::convertToUtf16() {
    const TextEncoding utf16 = TextEncoding::utf16le();
    QByteArray out("\xFF\xFE");
    render(&utf16, [&](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    *this = fromBytes(out);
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

    int s = sectionState(section);
    if (s < 0) {
        SectionState state;
        state.line = kNewLine | LineRef(newLine(u'[' + section.toString() + u']'));
        state.anchor = state.line;
        insert(sections_, state.line);
        states_.push_back(std::move(state));
        s = int(states_.size() - 1);
        newSections_.push_back(s);
    }
    SectionState& state = states_[size_t(s)];
    if (const std::optional<LineRef> line = findKey(state, key)) {
        int edit = -1;
        if (*line & kNewLine) {
            edit = int(*line & ~kNewLine);
        } else {
            for (const auto& [at, e] : edited_) {
                if (at == *line) edit = e;
            }
        }
        if (edit < 0) {
            // Keep the key as it is spelled in the file, and the bytes up to its "=".
            const qsizetype pos = qsizetype(*line);
            const qsizetype eq = keyEquals(pos, lineEnd(pos));
            Edit e;
            e.rawPrefix = QByteArray(data() + pos, eq + unit_ - pos);
            e.text = encoding_.decode(e.rawPrefix);
            e.parsed = parse(e.text);
            edits_.push_back(std::move(e));
            edit = int(edits_.size() - 1);
            edited_.emplace_back(*line, edit);
        }
        Edit& e = edits_[size_t(edit)];
        e.text.truncate(e.parsed.valueStart);
        e.text += value;
        e.newRaw = e.rawPrefix + encoded(value);
        return;
    }
    const int added = newLine(key.toString() + u'=' + value);
    state.added.push_back(added);
    insert(state.keys, kNewLine | LineRef(added));
}

qsizetype IniDocument::lineCount() const {
    qsizetype count = 0;
    for (qsizetype pos = 0; pos < size(); pos = breakEnd(lineEnd(pos))) ++count;
    return count + qsizetype(edits_.size() - edited_.size());
}

QByteArray IniDocument::convertRun(qsizetype from, qsizetype to, const TextEncoding& target) const {
    // Only UTF-8 and code pages are ever converted. Neither lets a character take in a line
    // break (a code page's control characters decode on their own), so a run of many lines
    // decodes in one piece, each break to its own unit.
    return *target.encode(encoding_.decode(QByteArrayView(data() + from, to - from)));
}

bool IniDocument::render(const TextEncoding* convertTo, const ByteSink& sink) const {
    const qsizetype n = size();
    auto run = [&](qsizetype from, qsizetype to) {
        if (from >= to) return true;
        if (convertTo) return sink(convertRun(from, to, *convertTo));
        return sink(QByteArrayView(data() + from, to - from));
    };
    auto text = [&](int edit) {
        return convertTo ? *convertTo->encode(edits_[size_t(edit)].text)
                         : edits_[size_t(edit)].newRaw;
    };
    const QByteArray lineBreak = convertTo ? *convertTo->encode(firstBreak_) : lineBreak_;

    // The places where the text changes, in file order: edited lines, and lines after which
    // keys were added.
    struct Change {
        qsizetype at;
        int edit = -1;
        const SectionState* anchorOf = nullptr;
    };
    std::vector<Change> changes;
    for (const auto& [at, edit] : edited_) changes.push_back({qsizetype(at), edit, nullptr});
    for (const SectionState& s : states_) {
        if (!s.added.empty() && !(s.anchor & kNewLine))
            changes.push_back({qsizetype(s.anchor), -1, &s});
    }
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.at < b.at; });

    if (!convertTo && !sink(QByteArrayView(file_.constData(), bomLength_))) return false;
    bool endsWithBreak = endsWithBreak_;
    qsizetype cursor = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
        const qsizetype at = changes[i].at;
        int edit = changes[i].edit;
        const SectionState* anchorOf = changes[i].anchorOf;
        while (i + 1 < changes.size() && changes[i + 1].at == at) {  // edited and anchor at once
            ++i;
            if (changes[i].edit >= 0) edit = changes[i].edit;
            if (changes[i].anchorOf) anchorOf = changes[i].anchorOf;
        }
        const qsizetype end = lineEnd(at);
        const qsizetype after = breakEnd(end);
        // The file's last line, which had no break, gets one before the keys added after it.
        const bool gainsBreak = anchorOf && after == end;
        if (!run(cursor, at)) return false;
        if (edit >= 0) {
            if (!sink(text(edit)) || !run(end, after)) return false;
        } else if (gainsBreak && unit_ == 2 && end % 2 != 0) {
            if (!run(at, end - 1))
                return false;  // a stray odd byte goes, so the break stays aligned
        } else if (!run(at, after)) {
            return false;
        }
        if (gainsBreak) {
            if (!sink(lineBreak)) return false;
            endsWithBreak = true;
        }
        if (anchorOf) {
            for (const int added : anchorOf->added) {
                if (!sink(text(added)) || !sink(lineBreak)) return false;
            }
        }
        cursor = after;
    }
    bool newAtEnd = false;
    for (const int s : newSections_) newAtEnd = true, (void)s;
    if (newAtEnd && !endsWithBreak && n > 0) {
        const qsizetype last = unit_ == 2 && !convertTo && n % 2 != 0 && cursor < n ? n - 1 : n;
        if (!run(cursor, last) || !sink(lineBreak)) return false;
    } else if (!run(cursor, n)) {
        return false;
    }
    for (const int s : newSections_) {
        const SectionState& state = states_[size_t(s)];
        if (!sink(text(int(state.line & ~kNewLine))) || !sink(lineBreak)) return false;
        for (const int added : state.added) {
            if (!sink(text(added)) || !sink(lineBreak)) return false;
        }
    }
    return true;
}

bool IniDocument::writeTo(const ByteSink& sink) const {
    if (needsUtf16()) {
        const TextEncoding utf16 = TextEncoding::utf16le();
        return sink(QByteArrayView("\xFF\xFE", 2)) && render(&utf16, sink);
    }
    return render(nullptr, sink);
}

bool IniDocument::needsUtf16() const {
    if (!readable_ || edits_.empty() || encoding_.kind() == TextEncoding::Kind::Utf16Le) {
        return false;
    }
    // Plain ASCII reads the same in every encoding that is read here and by the Windows program.
    // The document is walked without being held: the walk stops at the first other byte.
    qsizetype skip = bomLength_;
    const bool ascii = render(nullptr, [&skip](QByteArrayView piece) {
        const qsizetype from = std::min(skip, piece.size());
        skip -= from;
        return std::all_of(piece.begin() + from, piece.end(),
                           [](char c) { return uchar(c) < 0x80; });
    });
    if (ascii) return false;
    // Without a mark, the Windows program reads UTF-8 in its code page, where a name's last byte
    // may take the line break into a character of its own; with the UTF-8 mark it reads no
    // better.
    if (encoding_.kind() == TextEncoding::Kind::Utf8) return true;
    // A code page file is read by what its text looks like: a write must not make it look like
    // another code page, or every other key would read differently.
    QByteArray text;
    text.reserve(size() + 256);
    render(nullptr, [&](QByteArrayView piece) {
        text.append(piece);
        return true;
    });
    return TextEncoding::detect(text.sliced(bomLength_)).name() != encoding_.name();
}

QByteArray IniDocument::toBytes() const {
    QByteArray out;
    out.reserve(file_.size() + 256);
    writeTo([&](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

}  // namespace ramelo
