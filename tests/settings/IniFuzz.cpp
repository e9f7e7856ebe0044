// Fuzz harness for the settings file's reader, editor and value parsers. The input is the file's
// bytes; its last bytes also give a value to write. Each run checks what must hold for any file:
//  - parsing and writing back unchanged gives the same bytes;
//  - a value that parses as an Integer or Real writes in a form that reads back the same;
//  - a file that is not readable (UTF-16BE, UTF-16 without a mark) has no keys;
//  - writing a key makes it read back as written (blanks and quotes aside), leaves every other
//    key's value as it was, keeps the file's encoding or turns it into UTF-16LE with its mark
//    (never leaving anything but ASCII in a UTF-8 file, which the Windows program would read in
//    its code page), and, where the encoding stays, changes the bytes in one place, at most one
//    line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "settings/IniFile.h"
#include "settings/ValueText.h"

namespace {

using namespace ramelo;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "settings fuzz: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) broken(what);
}

const char16_t* const kSections[] = {u"Ramelo", u"WINDOW", u"Memory10", u"Application", u"x y"};
const char16_t* const kKeys[] = {u"TreeWidth", u"Memo", u"left", u"GRate", u"TreeColor"};

void checkParsers(QStringView text) {
    if (const auto v = parseIniInteger(text)) {
        check(parseIniInteger(formatIniInteger(*v)) == *v, "integer does not read back");
    }
    for (const char16_t* sep : {u".", u","}) {
        if (const auto v = parseIniReal(text, sep)) {
            const QString written = formatIniReal(*v, sep);
            const auto back = parseIniReal(written, sep);
            check(back.has_value(), "written real does not parse");
            check(formatIniReal(*back, sep) == written, "written real does not read back");
        }
    }
    (void)StringToColor(text);
}

bool blank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r';
}

// What reading gives back for a written text, worked out independently of the reader.
QString readBack(QString v) {
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    qsizetype b = 0, e = v.size();
    while (b < e && blank(v[b])) ++b;
    while (e > b && blank(v[e - 1])) --e;
    v = v.mid(b, e - b);
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\'')) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniDocument doc = IniDocument::fromBytes(bytes);
    check(doc.toBytes() == bytes, "unchanged document does not give its bytes back");

    for (const QByteArray& piece : bytes.split('\n')) checkParsers(QString::fromUtf8(piece));
    for (const char16_t* s : kSections) {
        for (const char16_t* k : kKeys) {
            if (const auto v = doc.value(s, k)) checkParsers(*v);
        }
    }

    if (!doc.readable()) {
        for (const char16_t* s : kSections) {
            for (const char16_t* k : kKeys) check(!doc.value(s, k), "unreadable file has a key");
        }
        return 0;
    }
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const QStringView section = kSections[pick % 5];
    const QStringView key = kKeys[(pick / 5) % 5];
    const size_t tail = size < 24 ? size : 24;
    const QString value =
        QString::fromUtf8(reinterpret_cast<const char*>(data + size - tail), qsizetype(tail));

    IniDocument edited = doc;
    edited.setValue(section, key, value);
    const QByteArray out = edited.toBytes();
    const IniDocument reread = IniDocument::fromBytes(out);
    check(reread.value(section, key) == readBack(value), "written key does not read back");
    for (const char16_t* s : kSections) {
        for (const char16_t* k : kKeys) {
            if (asciiEqualsIgnoreCase(s, section) && asciiEqualsIgnoreCase(k, key)) continue;
            check(reread.value(s, k) == doc.value(s, k), "another key changed");
        }
    }
    check(reread.lineCount() - doc.lineCount() <= 2 && reread.lineCount() >= doc.lineCount(),
          "more than two lines added");

    // The encoding stays, or the whole file becomes UTF-16LE; a file that is plain ASCII reads
    // the same in any encoding, so its detected one may change.
    const bool converted = !bytes.startsWith("\xFF\xFE") && out.startsWith("\xFF\xFE");
    const QByteArray text = out.startsWith("\xEF\xBB\xBF") ? out.mid(3) : out;
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
    check(converted || ascii || reread.encodingName() == doc.encodingName(), "encoding changed");
    check(converted || ascii || reread.encodingName() != "UTF-8", "non-ASCII text left in UTF-8");

    if (!bytes.startsWith("\xFF\xFE") && !converted) {
        qsizetype p = 0;
        const qsizetype shorter = qMin(bytes.size(), out.size());
        while (p < shorter && bytes[p] == out[p]) ++p;
        qsizetype s = 0;
        while (s < shorter - p && bytes[bytes.size() - 1 - s] == out[out.size() - 1 - s]) ++s;
        const QByteArray removed = bytes.mid(p, bytes.size() - s - p);
        check(!removed.contains('\n') && !removed.contains('\r'),
              "bytes of more than one line changed");
    }
    return 0;
}
