#include "settings/TextEncoding.h"

#include <uchardet/uchardet.h>

#include <QByteArrayList>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

namespace ramelo {

namespace {

bool isControlByte(char c) {
    return uchar(c) < 0x20 || c == 0x7F;
}

bool isControlChar(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

constexpr QStringConverter::Flags kUtf8Flags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// Up to this many bytes of the lines that hold non-ASCII bytes are looked at.
constexpr qsizetype kSampleBytes = 64 * 1024;

// The lines of `text` that hold bytes above 0x7F: the ones that tell the encoding apart.
QByteArray nonAsciiLines(QByteArrayView text) {
    QByteArray sample;
    qsizetype start = 0;
    bool high = false;
    for (qsizetype i = 0; i <= text.size() && sample.size() < kSampleBytes; ++i) {
        const bool end = i == text.size() || text[i] == '\n' || text[i] == '\r';
        if (!end) {
            high = high || uchar(text[i]) > 0x7F;
            continue;
        }
        if (high) sample += text.sliced(start, i - start).toByteArray() + '\n';
        start = i + 1;
        high = false;
    }
    return sample;
}

// The detector's answers that are kept: code pages of other scripts than the Latin one, which
// it tells apart well. Each keeps ASCII as it is, and none uses the bytes of CR, LF, blanks or
// "=" inside another character, which reading a line relies on (so not UTF-16 or ISO-2022).
bool isKeptAnswer(const QByteArray& name) {
    static const QByteArrayList kKept = {
        "SHIFT_JIS",  "EUC-JP",       "GB18030",      "BIG5",         "EUC-KR",       "UHC",
        "EUC-TW",     "WINDOWS-1251", "WINDOWS-1253", "WINDOWS-1255", "WINDOWS-1256", "ISO-8859-5",
        "ISO-8859-6", "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-11",  "KOI8-R",       "KOI8-U",
        "IBM855",     "IBM866",       "MAC-CYRILLIC", "TIS-620",      "WINDOWS-874",
    };
    return kKept.contains(name);
}

QByteArray detectorAnswer(const QByteArray& sample) {
    uchardet_t detector = uchardet_new();
    QByteArray answer;
    if (uchardet_handle_data(detector, sample.constData(), size_t(sample.size())) == 0) {
        uchardet_data_end(detector);
        answer = QByteArray(uchardet_get_charset(detector)).toUpper();
    }
    uchardet_delete(detector);
    return answer;
}

bool isAsciiLetterByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How plausible a sample is as Japanese text in code page 932, or nothing when it cannot be
// that (a byte that is no character there, a user-defined character). Kana, Japanese
// punctuation and kanji count for it. A kanji whose second byte is an ASCII letter and that
// stands next to another ASCII letter counts against it: that is what a Western accented letter
// inside a word looks like read in this code page ("João" reads "Jo縊", "Œuvre" reads "蛍vre").
// A lone half-width katakana, one byte like a Western letter, counts a little against it; a run
// of them is Japanese.
std::optional<int> japaneseScore(QByteArrayView s) {
    QStringDecoder decoder("Shift_JIS", QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) return std::nullopt;
    auto halfWidthAt = [&](qsizetype i) {
        return i >= 0 && i < s.size() && uchar(s[i]) >= 0xA1 && uchar(s[i]) <= 0xDF;
    };
    int score = 0;
    bool afterLetter = false;  // the character before is an ASCII letter
    bool afterHalfWidth = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const uchar lead = uchar(s[i]);
        const bool letter = afterLetter;
        const bool halfWidth = afterHalfWidth;
        afterLetter = isAsciiLetterByte(char(lead));
        afterHalfWidth = halfWidthAt(i);
        if (lead < 0x80) continue;
        if (afterHalfWidth) {
            score += halfWidth || halfWidthAt(i + 1) ? 1 : -1;
            continue;
        }
        const bool leadByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        if (!leadByte || i + 1 >= s.size()) return std::nullopt;
        const uchar trail = uchar(s[i + 1]);
        if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return std::nullopt;
        decoder.resetState();
        const QString c = decoder(s.sliced(i, 2));
        if (decoder.hasError() || c.size() != 1) return std::nullopt;
        const char16_t u = c[0].unicode();
        if (u == 0xFFFD || u == 0x1A || (u >= 0xE000 && u <= 0xF8FF)) return std::nullopt;
        if ((u >= 0x3000 && u <= 0x30FF)) {
            score += 2;  // kana, Japanese punctuation
        } else if (u >= 0xFF01 && u <= 0xFF5E) {
            score += 1;  // full-width letters and digits
        } else if (u >= 0x4E00 && u <= 0x9FFF) {
            const bool nextLetter = i + 2 < s.size() && isAsciiLetterByte(s[i + 2]);
            score += isAsciiLetterByte(char(trail)) && (letter || nextLetter) ? -3 : 1;
        }
        ++i;
    }
    return score;
}

// How plausible a sample is as Western text in Windows-1252: an accented letter next to an
// ASCII letter counts for it ("Café", "João"); the bytes that code page leaves undefined count
// hard against it, and every other character (punctuation, symbols) counts nothing.
int westernScore(QByteArrayView s) {
    auto letterAt = [&](qsizetype i) { return i >= 0 && i < s.size() && isAsciiLetterByte(s[i]); };
    int score = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const uchar b = uchar(s[i]);
        if (b < 0x80) continue;
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            score -= 3;
        } else if (b >= 0xC0 && b != 0xD7 && b != 0xF7) {
            if (letterAt(i - 1) || letterAt(i + 1)) score += 2;
        } else if (b == 0x8C || b == 0x9C) {
            if (letterAt(i - 1) || letterAt(i + 1)) score += 1;  // Œ, œ
        }
    }
    return score;
}

// Whether the sample is better read as Japanese in code page 932 than as Western text; a tie
// goes to Japanese only where the program's language (the desktop's) is Japanese.
bool readsAsJapanese(const QByteArray& sample) {
    const std::optional<int> japanese = japaneseScore(sample);
    if (!japanese || *japanese <= 0) return false;
    const int western = westernScore(sample);
    if (*japanese != western) return *japanese > western;
    return QLocale().language() == QLocale::Japanese;
}

}  // namespace

TextEncoding::TextEncoding(Kind kind, QByteArray codePage)
    : kind_(kind), codePage_(std::move(codePage)) {
    if (kind_ == Kind::CodePage) {
        decoder_ = std::make_shared<QStringDecoder>(codePage_.constData(),
                                                    QStringConverter::Flag::Stateless);
    }
}

TextEncoding TextEncoding::utf8() {
    return TextEncoding(Kind::Utf8, {});
}

TextEncoding TextEncoding::utf16le() {
    return TextEncoding(Kind::Utf16Le, {});
}

std::optional<TextEncoding> TextEncoding::codePage(const QByteArray& name) {
    const QStringDecoder probe(name.constData());
    if (!probe.isValid() || !QStringEncoder(name.constData()).isValid()) return std::nullopt;
    // ICU names some code pages it has no standard name for (EUC-TW): keep the name given.
    return TextEncoding(Kind::CodePage, probe.name() ? QByteArray(probe.name()) : name);
}

TextEncoding TextEncoding::detect(QByteArrayView text) {
    if (text.isValidUtf8()) return utf8();
    const QByteArray sample = nonAsciiLines(text);
    QByteArray name = detectorAnswer(sample);
    static const QByteArrayList kMultiByte = {"SHIFT_JIS", "EUC-JP", "GB18030", "BIG5",
                                              "EUC-KR",    "UHC",    "EUC-TW"};
    // The detector takes short Western names for Japanese as often as the other way round:
    // the two readings are weighed on their own.
    if (name == "SHIFT_JIS" || !kMultiByte.contains(name)) {
        name = readsAsJapanese(sample) ? "SHIFT_JIS" : (name == "SHIFT_JIS" ? "" : name);
    }
    // The Latin-script code pages cannot be told apart on a few names (uchardet answers
    // ISO-8859-2 or Windows-1250 for "Café"); the Windows program writes the most common of
    // them, Windows-1252, which also stands in for any other answer or none.
    if (!isKeptAnswer(name)) name = "windows-1252";
    if (name == "SHIFT_JIS") name = "Shift_JIS";
    return codePage(name).value_or(*codePage("windows-1252"));
}

QByteArray TextEncoding::name() const {
    switch (kind_) {
        case Kind::Utf8:
            return "UTF-8";
        case Kind::Utf16Le:
            return "UTF-16LE";
        case Kind::CodePage:
            break;
    }
    return codePage_;
}

QString TextEncoding::decode(QByteArrayView bytes) const {
    switch (kind_) {
        case Kind::Utf8: {
            // A piece of a line may start with the bytes of U+FEFF: a character, not a mark.
            QStringDecoder utf8(QStringConverter::Utf8, kUtf8Flags);
            return utf8(bytes);
        }
        case Kind::Utf16Le: {
            QString text(bytes.size() / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < text.size(); ++i) {
                text[i] = QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * i));
            }
            return text;
        }
        case Kind::CodePage:
            break;
    }
    QString text(maxDecodedLength(bytes.size()), Qt::Uninitialized);
    text.truncate(decodeInto(text.data(), bytes) - text.constData());
    return text;
}

qsizetype TextEncoding::maxDecodedLength(qsizetype bytes) const {
    // A code page's piece is decoded with one more byte (see decodeInto).
    return kind_ == Kind::CodePage ? decoder_->requiredSpace(bytes + 1) : bytes + 1;
}

QChar* TextEncoding::decodeInto(QChar* out, QByteArrayView bytes) const {
    switch (kind_) {
        case Kind::Utf8: {
            QStringDecoder utf8(QStringConverter::Utf8, kUtf8Flags);
            return utf8.appendToBuffer(out, bytes);
        }
        case Kind::Utf16Le:
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
                *out++ = QChar(qFromLittleEndian<quint16>(bytes.data() + i));
            }
            return out;
        case Kind::CodePage:
            break;
    }
    // The control characters are taken as they are, as the Windows code pages have them: ICU's
    // IBM tables (its Shift_JIS among them) swap 0x1A, 0x1C and 0x7F, which would make a line read
    // differently here than in the same file seen as ASCII. They are never a character's second
    // byte, so the text between them decodes on its own.
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && !isControlByte(bytes[j])) ++j;
        if (j > i) out = decodeRun(out, bytes.sliced(i, j - i));
        while (j < n && isControlByte(bytes[j])) *out++ = QChar(uchar(bytes[j++]));
        i = j;
    }
    return out;
}

QChar* TextEncoding::decodeRun(QChar* out, QByteArrayView bytes) const {
    // ICU's converters, as Qt drives them, drop an unfinished character at the end of what they
    // are given, without a substitute: a line that ends in a lone lead byte would lose it, and
    // a line of just that byte would read as nothing. So such a run is decoded with a line feed
    // after it, which ends the character as a substitute (LF is a second byte in no code page
    // taken here), and the line feed is dropped again.
    decoder_->resetState();
    if (uchar(bytes.back()) < 0x80) return decoder_->appendToBuffer(out, bytes);
    QByteArray ended;
    ended.reserve(bytes.size() + 1);
    ended.append(bytes).append('\n');
    QChar* end = decoder_->appendToBuffer(out, ended);
    decoder_->resetState();
    return end - 1;
}

std::optional<QByteArray> TextEncoding::encode(QStringView text) const {
    switch (kind_) {
        case Kind::Utf8:
            return text.toUtf8();
        case Kind::Utf16Le: {
            QByteArray out(text.size() * 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < text.size(); ++i) {
                qToLittleEndian<quint16>(text[i].unicode(), out.data() + 2 * i);
            }
            return out;
        }
        case Kind::CodePage:
            break;
    }
    QStringEncoder encoder(codePage_.constData(), QStringConverter::Flag::Stateless);
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {  // control characters as they are (see decodeInto)
        qsizetype j = i;
        while (j < text.size() && !isControlChar(text[j])) ++j;
        if (j > i) out += encoder(text.sliced(i, j - i));
        while (j < text.size() && isControlChar(text[j])) out += char(text[j++].unicode());
        i = j;
    }
    // A character the code page lacks is an error, or comes back as another character.
    if (encoder.hasError() || decode(out) != text) return std::nullopt;
    return out;
}

}  // namespace ramelo
