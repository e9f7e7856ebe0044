// The settings file's text as the Windows program shares it: which code page a file is read in,
// which encoding a write leaves it in, and that the Windows profile functions read every name
// and key of it afterwards.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace ramelo {
namespace {

// Names of favourites in Portuguese, French, German, Nordic languages and Spanish, which
// Windows-1252 holds: the accented letters that read as plausible kanji in code page 932 among
// them (ã, õ, ç, œ, Œ before a letter).
const char* const kWesternNames[] = {
    "João",     "São Paulo", "Irmão",  "Coração", "Limões", "Açúcar",      "Conceição",
    "Maçã",     "Œuvre",     "Cœur",   "Œil",     "Café",   "Pokémon",     "Crème brûlée",
    "Forêt",    "Noël",      "Garçon", "Élise",   "naïve",  "Größe Bäume", "Müller",
    "Straße",   "Fußgänger", "Ærø",    "Søren",   "Åsa",    "Björk",       "Østerbro",
    "Jökull",   "Ångström",  "Niño",   "Señor",   "Mañana", "Árbol",       "Corazón",
    "Jalapeño", "Pingüino",
};

// Names in kana and in common kanji, which code page 932 holds; several kanji have an ASCII
// letter as their second byte (紅葉, 北海道, 山).
const char* const kJapaneseNames[] = {
    "桜の木",   "表示",   "大きな樫の木", "山",     "田中",     "森",           "林",
    "松",       "秋の楓", "紅葉",         "さくら", "ひまわり", "チューリップ", "モミジ",
    "梅",       "竹",     "杉の木",       "銀杏",   "椿",       "藤棚",         "楓",
    "柳",       "桃の花", "夕焼けの木",   "ｶﾀｶﾅ",   "小さな木", "北海道",       "冬の森",
    "木漏れ日", "欅",     "楡",           "槇",
};

QByteArray encodeIn(const char* codec, const QString& text) {
    QStringEncoder encoder(codec);
    return encoder(text);
}

struct NameTable {
    const char* codec;
    std::vector<const char*> names;
};

const NameTable kTables[] = {
    {"windows-1252", {std::begin(kWesternNames), std::end(kWesternNames)}},
    {"Shift_JIS", {std::begin(kJapaneseNames), std::end(kJapaneseNames)}},
};

TEST(SettingsCodePage, WesternAndJapaneseNamesAreReadInTheirCodePageOnAnyDesktop) {
    // The desktop's language breaks a tie only: it must not turn Western names Japanese.
    for (const QLocale& desktop : {QLocale::c(), QLocale(QLocale::Japanese, QLocale::Japan),
                                   QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        QLocale::setDefault(desktop);
        for (const NameTable& table : kTables) {
            for (const char* name : table.names) {
                const QString memo = QString::fromUtf8(name);
                const IniDocument doc = IniDocument::fromBytes(
                    encodeIn(table.codec, "[Memory1]\r\nMemo=" + memo + "\r\n"));
                EXPECT_EQ(doc.encodingName(), QByteArray(table.codec)) << name;
                EXPECT_EQ(doc.value(u"Memory1", u"Memo"), memo) << name;
            }
        }
    }
    QLocale::setDefault(QLocale::c());
}

// --- The Windows program as the peer ---

// A file as the Windows profile functions read it: one that starts with the UTF-16LE mark as
// UTF-16LE, any other in the machine's code page, decoded whole. Each section's keys, values
// without the blanks around them. A lead byte of code page 932 before a line break would take
// the break into its character there (and join two lines): that fails the test here.
std::map<QString, std::map<QString, QString>> readAsWindows(const QByteArray& bytes,
                                                            const char* codePage) {
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        text = QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    } else {
        if (QByteArrayView(codePage) == "Shift_JIS") {
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                const uchar b = uchar(bytes[i]);
                if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
                    EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] != '\r' &&
                                bytes[i + 1] != '\n')
                        << "a line break inside a character at byte " << i;
                    ++i;
                }
            }
        }
        QStringDecoder decoder(codePage);
        text = decoder(bytes);
        EXPECT_FALSE(decoder.hasError());
    }
    std::map<QString, std::map<QString, QString>> keys;
    QString section;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).toLower();
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
            keys[section][line.left(eq).trimmed().toLower()] = line.mid(eq + 1).trimmed();
        }
    }
    return keys;
}

struct PeerCase {
    const char* label;
    const char* fileCodec;  // the file before the session: nullptr for none, else its encoding
    const char* machine;    // the Windows machine's code page
    std::vector<const char*> names;  // slot names in the file
    const char* stored;              // the name stored in the session
    const char* writtenAs;           // the file's encoding afterwards
};

std::vector<PeerCase> peerCases() {
    std::vector<PeerCase> cases = {
        {"new file, Japanese name", nullptr, "Shift_JIS", {}, "桜の木", "UTF-16LE"},
        {"ASCII file, Portuguese name",
         "UTF-8",
         "windows-1252",
         {"oak", "elm"},
         "João",
         "UTF-16LE"},
        {"UTF-8 file with names", "UTF-8", "Shift_JIS", {"桜の木", "João"}, "oak", "UTF-16LE"},
        {"code page 932 file, a name it cannot hold",
         "Shift_JIS",
         "Shift_JIS",
         {"桜の木", "表示"},
         "Café",
         "UTF-16LE"},
        {"Windows-1252 file, a name it cannot hold",
         "windows-1252",
         "windows-1252",
         {"João", "Œuvre"},
         "桜の木",
         "UTF-16LE"},
    };
    // Each table of names in its own code page, nine names a file, one more stored: the file
    // stays in its code page.
    for (const NameTable& table : kTables) {
        const char* stored = table.names.front();
        for (size_t from = 0; from < table.names.size(); from += 9) {
            const size_t to = std::min(table.names.size(), from + 9);
            cases.push_back({table.codec,
                             table.codec,
                             table.codec,
                             {table.names.begin() + long(from), table.names.begin() + long(to)},
                             stored,
                             table.codec});
        }
    }
    return cases;
}

class SettingsPeer : public ::testing::Test {
  protected:
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("RAMELO1.ini"));

    QByteArray contents() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SettingsPeer, NamesStoredHereReadBackThroughTheWindowsProfileFunctions) {
    for (const PeerCase& c : peerCases()) {
        SCOPED_TRACE(std::string(c.label) + ", first name " + (c.names.empty() ? "-" : c.names[0]));
        QFile::remove(path_);
        std::array<QString, 10> names;
        if (c.fileCodec) {
            QString text = QStringLiteral("[Window]\r\nLeft=100\r\n");
            for (size_t i = 0; i < c.names.size(); ++i) {
                names[i] = QString::fromUtf8(c.names[i]);
                text += QStringLiteral("[Memory%1]\r\nMemo=%2\r\nTreeWidth=%3\r\n")
                            .arg(i + 1)
                            .arg(names[i])
                            .arg(30 + i);
            }
            QFile f(path_);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(encodeIn(c.fileCodec, text));
        }
        TreeParams params;
        params.TW = 77;
        names[9] = QString::fromUtf8(c.stored);
        storeSlot(path_, QStringLiteral("Memory10"), params, names[9]);

        const QByteArray after = contents();
        EXPECT_EQ(IniDocument::fromBytes(after).encodingName(), QByteArray(c.writtenAs));
        EXPECT_EQ(loadSlotNames(path_), names);
        auto windows = readAsWindows(after, c.machine);
        for (size_t i = 0; i < c.names.size(); ++i) {
            const QString section = QStringLiteral("memory%1").arg(i + 1);
            EXPECT_EQ(windows[section]["memo"], names[i]);
            EXPECT_EQ(windows[section]["treewidth"], QString::number(30 + i));
        }
        EXPECT_EQ(windows["memory10"]["memo"], names[9]);
        EXPECT_EQ(windows["memory10"]["treewidth"], QStringLiteral("77"));
        EXPECT_EQ(windows["memory10"]["numofbranch"], QStringLiteral("5"));
        if (c.fileCodec) {
            EXPECT_EQ(windows["window"]["left"], QStringLiteral("100"));
        }
    }
}

// --- Files this program cannot read ---

TEST_F(SettingsPeer, AFileInAnEncodingThatIsNotReadGivesDefaultsAndIsNeverWritten) {
    const QString text = QStringLiteral("[Ramelo]\r\nTreeWidth=44\r\n[Memory1]\r\nMemo=桜\r\n");
    QByteArray bigEndian("\xFE\xFF");
    QByteArray noMark;
    for (QChar ch : text) {
        bigEndian += char(ch.unicode() >> 8);
        bigEndian += char(ch.unicode() & 0xFF);
        noMark += char(ch.unicode() & 0xFF);
        noMark += char(ch.unicode() >> 8);
    }
    for (const QByteArray& before : {bigEndian, noMark}) {
        SCOPED_TRACE(before.startsWith("\xFE\xFF") ? "UTF-16BE" : "UTF-16LE without a mark");
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();

        TreeParams defaults;
        WindowPlacement defaultPlacement;
        startupLoad(dir_.filePath(QStringLiteral("missing.ini")), defaultPlacement, defaults);
        TreeParams params;
        WindowPlacement placement;
        startupLoad(path_, placement, params);
        EXPECT_EQ(params, defaults);
        EXPECT_EQ(placement, defaultPlacement);
        EXPECT_EQ(loadSlotNames(path_)[0], QString());

        params.TW = 50;
        EXPECT_THROW(exitSave(path_, placement, params), SettingsWriteError);
        EXPECT_THROW(saveSlotNames(path_, {QStringLiteral("oak")}), SettingsWriteError);
        EXPECT_EQ(contents(), before);
    }
}

}  // namespace
}  // namespace ramelo
