#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

class QStringDecoder;

namespace ramelo {

// How the text of the settings file is stored: UTF-8, UTF-16LE, or a legacy code page such as
// the Windows program's code page 932 (Shift_JIS) or Windows-1252. Line breaks (CR, LF) are the
// bytes 0x0D and 0x0A in UTF-8 and in every code page taken here, and the code units 0x000D and
// 0x000A in UTF-16LE.
class TextEncoding {
  public:
    enum class Kind { Utf8, Utf16Le, CodePage };

    static TextEncoding utf8();
    static TextEncoding utf16le();
    // The encoding of a file's text that has no byte-order mark: UTF-8 when it is valid UTF-8,
    // else the code page that the detector (uchardet) finds. Short texts say little, so code
    // page 932 and Windows-1252 are weighed by how plausible each reading is (kana and kanji
    // against accented letters inside Latin words; the desktop's language breaks a tie), and
    // Windows-1252 stands in when nothing else fits.
    static TextEncoding detect(QByteArrayView text);
    // A code page by name, as ICU knows it; nothing when it is unknown.
    static std::optional<TextEncoding> codePage(const QByteArray& name);

    Kind kind() const { return kind_; }
    // "UTF-8", "UTF-16LE", or the code page's name ("Shift_JIS", "windows-1252").
    QByteArray name() const;

    // A code page's control characters (below 0x20, and 0x7F) are always themselves, and a
    // character left unfinished at the end of `bytes` reads as a substitute: a piece decodes
    // the same whatever was decoded before it.
    QString decode(QByteArrayView bytes) const;
    // Decodes into `out`, which has room for maxDecodedLength(bytes.size()) characters; returns
    // the end of what was written. No allocation: for the many lines of a large file.
    QChar* decodeInto(QChar* out, QByteArrayView bytes) const;
    qsizetype maxDecodedLength(qsizetype bytes) const;
    // The bytes of `text`, or nothing when a character cannot be written in this encoding.
    std::optional<QByteArray> encode(QStringView text) const;

  private:
    TextEncoding(Kind kind, QByteArray codePage);
    // A code page's bytes without control characters.
    QChar* decodeRun(QChar* out, QByteArrayView bytes) const;

    Kind kind_ = Kind::Utf8;
    QByteArray codePage_;
    // Made once per encoding: opening a code page converter costs far more than a line.
    std::shared_ptr<QStringDecoder> decoder_;
};

}  // namespace ramelo
