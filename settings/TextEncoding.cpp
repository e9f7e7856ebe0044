#include "settings/TextEncoding.h"

#include <QByteArrayList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <uchardet/uchardet.h>

namespace ramelo {

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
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
        "SHIFT_JIS",    "EUC-JP",       "GB18030",      "BIG5",         "EUC-KR",
        "UHC",          "EUC-TW",       "WINDOWS-1251", "WINDOWS-1253", "WINDOWS-1255",
        "WINDOWS-1256", "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",
        "ISO-8859-11",  "KOI8-R",       "KOI8-U",       "IBM855",       "IBM866",
        "MAC-CYRILLIC", "TIS-620",      "WINDOWS-874",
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

// Whether the sample reads as Japanese text in code page 932: it decodes without an error,
// gives no user-defined characters, and no single character stands between two Latin letters
// (as a Western "é" between letters would, read as a kanji).
bool plausibleCodePage932(const QByteArray& sample) {
    QStringDecoder decoder("Shift_JIS", QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) return false;
    const QString text = decoder(sample);
    if (decoder.hasError()) return false;
    // A lone half-width katakana is one byte, as likely a Western letter ("¾", "Ê"): Japanese
    // needs a character of two bytes, or two half-width katakana in a row.
    auto halfWidthAt = [&](qsizetype i) {
        return i >= 0 && i < text.size() && text[i].unicode() >= 0xFF61 && text[i].unicode() <= 0xFF9F;
    };
    bool japanese = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) continue;
        if (halfWidthAt(i) && !halfWidthAt(i - 1) && !halfWidthAt(i + 1)) continue;
        if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF)) return false;
        if (i > 0 && i + 1 < text.size() && isAsciiLetter(text[i - 1]) &&
            isAsciiLetter(text[i + 1])) {
            return false;
        }
        japanese = true;
    }
    return japanese;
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
    if (!kMultiByte.contains(name) && plausibleCodePage932(sample)) name = "SHIFT_JIS";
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
    return (*decoder_)(bytes);
}

qsizetype TextEncoding::maxDecodedLength(qsizetype bytes) const {
    return kind_ == Kind::CodePage ? decoder_->requiredSpace(bytes) : bytes + 1;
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
    return decoder_->appendToBuffer(out, bytes);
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
    QByteArray out = encoder(text);
    // A character the code page lacks is an error, or comes back as another character.
    if (encoder.hasError() || decode(out) != text) return std::nullopt;
    return out;
}

}  // namespace ramelo
