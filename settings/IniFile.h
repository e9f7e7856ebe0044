#pragma once
// The settings file as the program uses it: TIniFile reads keys and writes them one save at a
// time, IniWriteBatch makes several writes one save. The text is an IniDocument
// (settings/IniDocument.h); the disk is reached through settings/SettingsFileAccess.h.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "settings/IniDocument.h"
#include "settings/SettingsFileAccess.h"

namespace ramelo {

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

}  // namespace ramelo
